// --who against real doors: one playing, one killed with SIGKILL, whose slot
// in VOROVU.ON stays behind.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>

#include "sysop/sysop_commands.h"
#include "tests/e2e/pty_harness.h"
#include "tests/support/temp_folder.h"

namespace zorvane::e2e {
namespace {

using zorvane::testing::TempFolder;

std::vector<std::string> onNode(const std::string& dir, int node) {
    return {
        "-m", dir, "-E", "utf8", "-N", std::to_string(node), "--max-nodes", "3", "--pause-scale",
        "0"};
}

TEST(SysopWhoE2E, AKilledDoorsSlotIsStaleAndAPlayingOneIsNot) {
    TempFolder folder;
    std::filesystem::copy_file(std::string(ZORVANE_SOURCE_DIR) + "/sample/ZORVANE.INI",
                               folder.file("ZORVANE.INI"));
    PtyHarness playing, killed;
    startAtTheMachine(playing, onNode(folder.dir(), 1));
    startAtTheMachine(killed, onNode(folder.dir(), 3));
    ASSERT_TRUE(playing.find("Coin Left")) << playing.screenText();
    ASSERT_TRUE(killed.find("Coin Left")) << killed.screenText();
    killed.signal(SIGKILL);
    ASSERT_TRUE(killed.waitForExit().has_value());

    door::Options options;
    options.moduleDir = folder.dir();
    door::SysopResult text = door::showNodesInPlay(options);
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.out,
              "node 1    Using Zorvane 1.0\n"
              "node 3    Using Zorvane 1.0" +
                  std::string(30 - 17 + 2, ' ') + "stale: no door holds the node's lock\n")
        << text.out;

    options.json = true;
    door::SysopResult json = door::showNodesInPlay(options);
    EXPECT_EQ(json.out,
              "[\n"
              "  {\"node\": 1, \"text\": \"Using Zorvane 1.0\", \"stale\": false},\n"
              "  {\"node\": 3, \"text\": \"Using Zorvane 1.0\", \"stale\": true}\n"
              "]\n");
    EXPECT_FALSE(zorvane::testing::exists(folder.file("ZORVANE.N2.LCK")))
        << "looking at the nodes makes no lock file";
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
}

}  // namespace
}  // namespace zorvane::e2e
