// --who against real doors: one playing, one killed with SIGKILL, whose slot
// in VOROVU.ON stays behind, each with its caller's name; --clear-node
// empties the killed one's slot and refuses the live one's.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>

#include "sysop/sysop_commands.h"
#include "tests/e2e/pty_harness.h"
#include "tests/support/temp_folder.h"

namespace zorvane::e2e {
namespace {

using zorvane::testing::TempFolder;

std::vector<std::string> onNode(const std::string& dir, int node, const std::string& caller) {
    return {"-m",          dir,      "-E",
            "utf8",        "-N",     std::to_string(node),
            "--max-nodes", "3",      "--pause-scale",
            "0",           "--user", caller};
}

TEST(SysopWhoE2E, AKilledDoorsSlotIsStaleAndAPlayingOneIsNot) {
    TempFolder folder;
    std::filesystem::copy_file(std::string(ZORVANE_SOURCE_DIR) + "/sample/ZORVANE.INI",
                               folder.file("ZORVANE.INI"));
    PtyHarness playing, killed;
    startAtTheMachine(playing, onNode(folder.dir(), 1, "Ann Example"));
    startAtTheMachine(killed, onNode(folder.dir(), 3, "Bob Example"));
    ASSERT_TRUE(playing.find("Coin Left")) << playing.screenText();
    ASSERT_TRUE(killed.find("Coin Left")) << killed.screenText();
    killed.signal(SIGKILL);
    ASSERT_TRUE(killed.waitForExit().has_value());

    door::Options options;
    options.moduleDir = folder.dir();
    door::SysopResult text = door::showNodesInPlay(options);
    EXPECT_EQ(text.status, 0);
    const std::string slot = "Using Zorvane 1.0" + std::string(30 - 17 + 2, ' ');
    EXPECT_EQ(text.out, "node 1    " + slot + "Ann Example\n" + "node 3    " + slot +
                            "Bob Example" + std::string(35 - 11 + 2, ' ') +
                            "stale: no door holds the node's lock\n")
        << text.out;

    options.json = true;
    door::SysopResult json = door::showNodesInPlay(options);
    EXPECT_EQ(json.out,
              "[\n"
              "  {\"node\": 1, \"text\": \"Using Zorvane 1.0\", \"caller\": \"Ann Example\", "
              "\"stale\": false},\n"
              "  {\"node\": 3, \"text\": \"Using Zorvane 1.0\", \"caller\": \"Bob Example\", "
              "\"stale\": true}\n"
              "]\n");
    options.json = false;

    // The live node is refused, the killed one's slot emptied and logged.
    const struct {
        const char* node;
        int status;
        const char* says;
    } clears[] = {
        {"1", 1, "node 1 is in play"},
        {"3", 0, "node 3's slot in "},
        {"3", 0, "node 3's slot is empty already."},
        {"0", 2, "from 1 to 32767"},
        {"3x", 2, "from 1 to 32767"},
        {"5", 1, "node 5 has no slot in "},
    };
    for (const auto& c : clears) {
        options.sysopValue = c.node;
        door::SysopResult r = door::clearNodeSlot(options);
        EXPECT_EQ(r.status, c.status) << c.node << " " << r.out << r.err;
        EXPECT_NE((r.out + r.err).find(c.says), std::string::npos)
            << c.node << " " << r.out << r.err;
    }
    EXPECT_EQ(door::showNodesInPlay(options).out, "node 1    " + slot + "Ann Example\n");
    EXPECT_NE(zorvane::testing::readBytes(folder.file("ZORVANE.LOG"))
                  .find("node 0  Zorvane 1.1 : node 3's slot in "),
              std::string::npos);
    EXPECT_FALSE(zorvane::testing::exists(folder.file("ZORVANE.N2.LCK")))
        << "looking at the nodes makes no lock file";
    EXPECT_FALSE(zorvane::testing::exists(folder.file("ZORVANE.N5.LCK")))
        << "a node without a slot gets no lock file";
}

TEST(SysopWho, NoFileIsNoOneAndAPlantedSlotIsShownSafely) {
    TempFolder folder;
    door::Options options;
    options.moduleDir = folder.dir();
    EXPECT_EQ(door::showNodesInPlay(options).out, "no one is playing\n");

    std::string file(31 * 2, '\0');
    file.replace(31, 9, "\x1b]0;owned");  // node 2: a terminal title sequence
    zorvane::testing::writeBytes(folder.file("VOROVU.ON"), file);
    door::SysopResult r = door::showNodesInPlay(options);
    EXPECT_EQ(r.out, "node 2    ?]0;owned" + std::string(30 - 9 + 2, ' ') +
                         "stale: no door holds the node's lock\n");

    // A name planted in the node's lock file is shown as safely.
    zorvane::testing::writeBytes(folder.file("ZORVANE.N2.LCK"), "\x1b[2JEve\n");
    EXPECT_EQ(door::showNodesInPlay(options).out,
              "node 2    ?]0;owned" + std::string(30 - 9 + 2, ' ') + "?[2JEve" +
                  std::string(35 - 7 + 2, ' ') + "stale: no door holds the node's lock\n");
}

// A module directory that is not there is a mistyped -m, not a BBS where no
// one plays, nor one whose node's slot is empty already.
TEST(SysopWho, AModuleDirectoryThatIsNotThereIsAFault) {
    TempFolder folder;
    door::Options options;
    options.moduleDir = folder.file("no-such-dir") + "/";
    for (bool json : {false, true}) {
        options.json = json;
        const door::SysopResult r = door::showNodesInPlay(options);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("no-such-dir/ does not exist"), std::string::npos) << r.err;
    }
    options.json = false;
    options.sysopValue = "3";
    const door::SysopResult cleared = door::clearNodeSlot(options);
    EXPECT_EQ(cleared.status, 1);
    EXPECT_EQ(cleared.out, "");
    EXPECT_EQ(cleared.err, "zorvane: the module directory " + options.moduleDir +
                               " does not exist; nothing is changed\n");
    EXPECT_TRUE(std::filesystem::is_empty(folder.dir()));
}

}  // namespace
}  // namespace zorvane::e2e
