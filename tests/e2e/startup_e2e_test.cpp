// The real program on a pseudo-terminal: what the caller sees at start, and
// that the terminal is handed back in cooked mode however the visit ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/e2e/pty_harness.h"
#include "tests/support/temp_folder.h"

namespace zorvane::e2e {
namespace {

using zorvane::testing::readBytes;

// A module directory of its own for each test, removed afterwards.
struct ScratchDir {
    zorvane::testing::TempFolder folder;
    std::string path = folder.path();
};

void expectCooked(const PtyHarness& pty) {
    termios t = pty.terminalSettings();
    EXPECT_TRUE(t.c_lflag & ICANON) << "line editing back on";
    EXPECT_TRUE(t.c_lflag & ECHO) << "echo back on";
    EXPECT_TRUE(t.c_lflag & ISIG);
    EXPECT_TRUE(t.c_oflag & OPOST);
}

// The sample machine on node 2 of 3, past the title to the machine screen.
void startTheSampleMachine(PtyHarness& pty, const std::string& dir) {
    std::filesystem::copy_file(std::string(ZORVANE_SOURCE_DIR) + "/sample/ZORVANE.INI",
                               dir + "/ZORVANE.INI");
    startAtTheMachine(pty, {"-m", dir, "-E", "utf8", "-N", "2", "--max-nodes", "3", "--pause-scale",
                            "0", "--log", dir + "/ZORVANE.LOG"});
}

// The parameters of the last SGR in the stream: the colours the terminal
// keeps for whatever runs after the program.
std::string lastSgr(const std::string& out) {
    for (std::size_t at = out.rfind("\x1b["); at != std::string::npos;
         at = at == 0 ? std::string::npos : out.rfind("\x1b[", at - 1)) {
        std::size_t end = out.find_first_not_of("0123456789;", at + 2);
        if (end != std::string::npos && out[end] == 'm') return out.substr(at + 2, end - at - 2);
    }
    return "(none)";
}

TEST(StartupE2E, MissingFileNoticeShowsThePathInWhite) {
    ScratchDir scratch;
    const std::string& dir = scratch.path;
    ASSERT_FALSE(dir.empty());
    PtyHarness pty;
    // No trailing '/': the door adds it, so the path joins cleanly.
    pty.start({"--module-dir", dir, "-E", "utf8", "--log", dir + "/ZORVANE.LOG"});
    ASSERT_TRUE(pty.waitForText("has not been found.")) << pty.screenText();
    termios raw = pty.terminalSettings();
    EXPECT_FALSE(raw.c_lflag & (ICANON | ECHO)) << "raw while the game runs";

    std::string path = dir + "/ZORVANE.INI";
    auto at = pty.find(path);
    ASSERT_TRUE(at) << pty.screenText();
    auto [x, y] = *at;
    EXPECT_EQ(pty.row(y).substr(0, 9), "The file ");
    for (int i = 0; i < static_cast<int>(path.size()); ++i) {
        ScreenCell c = pty.cell(x + i, y);
        EXPECT_TRUE(c.bold) << "column " << x + i;
        EXPECT_TRUE(c.fg == 7 || c.fg == -1) << "column " << x + i << " fg " << c.fg;
    }
    EXPECT_FALSE(pty.cell(1, y).bold) << "\"The file \" stays grey";
    EXPECT_FALSE(pty.cell(x + static_cast<int>(path.size()) + 1, y).bold) << "so does the rest";
    ASSERT_TRUE(pty.find("Warning! The Sysop installed this PEX incorrect."));

    pty.send("\r");
    auto status = pty.waitForExit();
    ASSERT_TRUE(status) << "still running after Enter";
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    expectCooked(pty);
}

TEST(StartupE2E, SigtermAtAPromptRestoresTheTerminal) {
    ScratchDir scratch;
    const std::string& dir = scratch.path;
    PtyHarness pty;
    pty.start({"-m", dir + "/", "-E", "utf8", "--log", dir + "/ZORVANE.LOG"});
    ASSERT_TRUE(pty.waitForText("has not been found.")) << pty.screenText();
    pty.signal(SIGTERM);
    auto status = pty.waitForExit();
    ASSERT_TRUE(status) << "SIGTERM did not end it";
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM) << *status;
    expectCooked(pty);
    EXPECT_NE(readBytes(dir + "/ZORVANE.LOG").find("node 1  Zorvane 1.1 : visit ended by SIGTERM"),
              std::string::npos);
}

TEST(StartupE2E, AHangUpEndsTheVisitAtOnce) {
    ScratchDir scratch;
    const std::string& dir = scratch.path;
    PtyHarness pty;
    pty.start({"-m", dir, "-E", "utf8", "--log", dir + "/ZORVANE.LOG"});
    ASSERT_TRUE(pty.waitForText("has not been found.")) << pty.screenText();
    pty.hangUp();
    auto status = pty.waitForExit();
    ASSERT_TRUE(status) << "still running after the caller dropped";
    EXPECT_TRUE(WIFEXITED(*status) || WIFSIGNALED(*status));
    // The kernel's SIGHUP or the read error, whichever comes first: either
    // way the visit is logged as ended.
    std::string log = readBytes(dir + "/ZORVANE.LOG");
    EXPECT_TRUE(log.find("caller hung up") != std::string::npos ||
                log.find("visit ended by SIGHUP") != std::string::npos)
        << log;
}

TEST(StartupE2E, ASignalAtTheMenuEmptiesTheNodesActivitySlot) {
    ScratchDir scratch;
    const std::string& dir = scratch.path;
    PtyHarness pty;
    startTheSampleMachine(pty, dir);
    ASSERT_TRUE(pty.waitForText("Coin Left")) << pty.screenText();
    std::string slots = readBytes(dir + "/VOROVU.ON");
    ASSERT_EQ(slots.size(), 93u);
    EXPECT_EQ(slots.substr(31, 17), "Using Zorvane 1.0");

    pty.signal(SIGHUP);
    auto status = pty.waitForExit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGHUP) << *status;
    expectCooked(pty);
    slots = readBytes(dir + "/VOROVU.ON");
    ASSERT_EQ(slots.size(), 93u);
    EXPECT_EQ(slots.substr(31, 31), std::string(31, '\0')) << "the caller is gone";
}

// logrotate renames the log under a visit: the visit's next lines go to a
// new log at the same path, not on into the renamed one.
TEST(StartupE2E, ALogRenamedMidVisitIsMadeAnewByTheNextLine) {
    ScratchDir scratch;
    const std::string& dir = scratch.path;
    PtyHarness pty;
    startTheSampleMachine(pty, dir);
    ASSERT_TRUE(pty.find("Coin Left")) << pty.screenText();
    ASSERT_EQ(::rename((dir + "/ZORVANE.LOG").c_str(), (dir + "/ZORVANE.LOG.1").c_str()), 0);
    pty.send("\x1b");
    ASSERT_TRUE(pty.waitForExit().has_value());
    const std::string before = readBytes(dir + "/ZORVANE.LOG.1");
    const std::string after = readBytes(dir + "/ZORVANE.LOG");
    EXPECT_NE(before.find("Zorvane 1.1 - Tarnhollowen Productions"), std::string::npos) << before;
    EXPECT_NE(after.find("node 2  Zorvane 1.1 : caller left with Escape\n"), std::string::npos)
        << "renamed log:\n"
        << before << "new log:\n"
        << after;
    EXPECT_EQ(before.find("caller left with Escape"), std::string::npos) << before;
}

TEST(StartupE2E, EveryEndGivesTheTerminalItsOwnColoursBack) {
    // The menu leaves the terminal in dark grey; a shell prompt after the
    // game would stay that colour, or black on black.
    struct Case {
        const char* how;
        void (*end)(PtyHarness&);
    } cases[] = {
        {"Escape", [](PtyHarness& p) { p.send("\x1b"); }},
        {"Quit",
         [](PtyHarness& p) {
             p.send("iq");
             if (p.waitForText("ENTER")) p.send("\r");
         }},
        {"SIGTERM", [](PtyHarness& p) { p.signal(SIGTERM); }},
    };
    for (const auto& c : cases) {
        ScratchDir scratch;
        PtyHarness pty;
        startTheSampleMachine(pty, scratch.path);
        ASSERT_TRUE(pty.waitForText("Coin Left")) << c.how << "\n" << pty.screenText();
        c.end(pty);
        ASSERT_TRUE(pty.waitForExit()) << c.how;
        EXPECT_EQ(lastSgr(pty.output()), "0") << c.how;
    }
}

TEST(StartupE2E, ATooSmallTerminalIsToldBeforeTheGame) {
    ScratchDir scratch;
    std::filesystem::copy_file(std::string(ZORVANE_SOURCE_DIR) + "/sample/ZORVANE.INI",
                               scratch.path + "/ZORVANE.INI");
    PtyHarness pty(20, 60);
    pty.start({"-m", scratch.path, "-E", "utf8", "--pause-scale", "0"});
    ASSERT_TRUE(pty.waitForText("Your screen is 60 x 20; Zorvane needs 80 x 24."))
        << pty.screenText();
    pty.settle(200ms);
    EXPECT_FALSE(pty.find("ENTER")) << "the game waits for the caller's answer";
    pty.send("\r");
    EXPECT_TRUE(pty.waitForText("ENTER")) << "then plays on as it is\n" << pty.screenText();
}

TEST(StartupE2E, InactivityEndsTheVisitWithANotice) {
    ScratchDir scratch;
    const std::string& dir = scratch.path;
    PtyHarness pty;
    pty.start(
        {"-m", dir, "-E", "utf8", "--idle-timeout", "1", "--log", dir + "/ZORVANE.LOG", "-N", "4"});
    auto status = pty.waitForExit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    EXPECT_TRUE(pty.find("No key for 1 second: the visit ends for inactivity."))
        << pty.screenText();
    expectCooked(pty);
    EXPECT_NE(readBytes(dir + "/ZORVANE.LOG")
                  .find("node 4  Zorvane 1.1 : visit ended after 1 second without a key"),
              std::string::npos);
}

TEST(StartupE2E, CommandLineOutcomes) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* shows;
    } cases[] = {
        {{"--help"}, 0, "--idle-timeout S"},
        {{"--version"}, 0, "zorvane 1.1"},
        {{"--bogus"}, 2, "unknown option '--bogus'"},
        {{"--node", "seven"}, 2, "--node: 'seven' is not auto or a whole node number"},
    };
    for (const auto& c : cases) {
        PtyHarness pty;
        pty.start(c.args);
        auto status = pty.waitForExit();
        ASSERT_TRUE(status) << c.args[0];
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == c.status) << c.args[0];
        // The whole output: --help is longer than a screen.
        EXPECT_NE(pty.output().find(c.shows), std::string::npos) << c.args[0] << "\n"
                                                                 << pty.output();
    }
}

}  // namespace
}  // namespace zorvane::e2e
