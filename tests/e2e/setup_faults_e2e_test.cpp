// The real door with a faulty or BBS-style setup: what the sysop is told,
// and which character set a BBS caller gets.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "tests/e2e/pty_harness.h"
#include "tests/support/temp_folder.h"

namespace zorvane::e2e {
namespace {

using zorvane::testing::readBytes;
using zorvane::testing::TempFolder;
using zorvane::testing::writeBytes;

// The sysop's line goes to standard error only where that is not the
// caller's screen: a pty door whose stderr is the same pty (a local game on
// a terminal too) shows the caller the game's notice alone, and a caller
// without ANSI, whom the game never tells of the file, learns nothing of
// it; the log has the line every time.
TEST(SetupFaultsE2E, AMissingSettingsFileIsToldToTheSysopAndTheLog) {
    struct Case {
        const char* row;
        bool ansi, stderrToFile;
        const char* shown;
    } cases[] = {
        {"ANSI, stderr the caller's pty", true, false, "has not been found."},
        {"no ANSI, stderr the caller's pty", false, false, "needs ANSi"},
        {"no ANSI, stderr a file", false, true, "needs ANSi"},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        PtyHarness pty;
        std::vector<std::string> args = {"-m",   folder.dir(), "-E",
                                         "utf8", "--log",      folder.file("ZORVANE.LOG")};
        if (!c.ansi) args.push_back("--no-ansi");
        if (c.stderrToFile) {
            args.insert(args.begin(), {"-c", "exec \"$0\" \"$@\" 2>" + folder.file("stderr.txt"),
                                       ZORVANE_BINARY});
            pty.startProgram("/bin/sh", args);
        } else {
            pty.start(args);
        }
        ASSERT_TRUE(pty.waitForText(c.shown)) << c.row << ": " << pty.screenText();
        const std::string fault =
            "cannot read " + folder.file("ZORVANE.INI") + ": No such file or directory";
        EXPECT_EQ(pty.output().find("zorvane: "), std::string::npos)
            << c.row << ": " << pty.output();
        if (!c.ansi) {
            EXPECT_EQ(pty.output().find("ZORVANE.INI"), std::string::npos)
                << c.row << ": " << pty.output();
        }
        pty.send("\r");
        ASSERT_TRUE(pty.waitForExit().has_value()) << c.row;
        EXPECT_EQ(readBytes(folder.file("stderr.txt")),
                  c.stderrToFile ? "zorvane: " + fault + "\n" : "")
            << c.row;
        EXPECT_NE(readBytes(folder.file("ZORVANE.LOG")).find("Zorvane 1.1 : " + fault + "\n"),
                  std::string::npos)
            << c.row << ": " << readBytes(folder.file("ZORVANE.LOG"));
    }
}

TEST(SetupFaultsE2E, ASettingsFileThatCannotBeReadIsToldToo) {
    TempFolder folder;
    ASSERT_EQ(::mkdir(folder.file("ZORVANE.INI").c_str(), 0755), 0);
    PtyHarness pty;
    pty.start({"-m", folder.dir(), "-E", "utf8", "--log", folder.file("ZORVANE.LOG")});
    const std::string fault = "cannot read " + folder.file("ZORVANE.INI") + ": not a regular file";
    ASSERT_TRUE(pty.waitForText("ENTER")) << pty.screenText();
    EXPECT_EQ(pty.output().find("zorvane: "), std::string::npos) << pty.output();
    pty.hangUp();
    ASSERT_TRUE(pty.waitForExit().has_value());
    EXPECT_NE(readBytes(folder.file("ZORVANE.LOG")).find(fault), std::string::npos);
}

// A drop file the door cannot use: the caller is told the door cannot
// start, the sysop (on stderr, where that is not the caller's screen) why;
// the path never reaches the caller's screen.
TEST(SetupFaultsE2E, ADropFileThatCannotBeUsedIsToldToTheCallerWithoutItsPath) {
    for (bool stderrToFile : {false, true}) {
        TempFolder folder;
        const std::string drop = folder.file("nowhere/DOOR32.SYS");
        PtyHarness pty;
        std::vector<std::string> args = {"-m", folder.dir(), "-D", drop};
        if (stderrToFile) {
            args.insert(args.begin(), {"-c", "exec \"$0\" \"$@\" 2>" + folder.file("stderr.txt"),
                                       ZORVANE_BINARY});
            pty.startProgram("/bin/sh", args);
        } else {
            pty.start(args);
        }
        ASSERT_TRUE(pty.waitForText("Zorvane cannot start here; please tell the sysop."))
            << pty.screenText();
        const std::optional<int> status = pty.waitForExit();
        ASSERT_TRUE(status.has_value());
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 2) << *status;
        EXPECT_EQ(pty.output().find(drop), std::string::npos) << pty.output();
        if (stderrToFile) {
            EXPECT_NE(
                readBytes(folder.file("stderr.txt")).find("zorvane: cannot read drop file " + drop),
                std::string::npos)
                << readBytes(folder.file("stderr.txt"));
        }
    }
}

// The banner's two dashes are CP437 0xC4; as UTF-8, U+2500.
TEST(SetupFaultsE2E, ADropFileAsksTheTerminalWhateverTheLocale) {
    TempFolder folder;
    writeBytes(folder.file("DOOR32.SYS"), "0\n-1\n0\nBBS\n1\nAnn Example\nann\n10\n45\n1\n1\n");
    const struct {
        const char* row;
        std::vector<std::string> args;
        bool utf8Terminal;  // the emulator's setting
        bool cp437;
    } cases[] = {
        {"a local game follows the locale", {}, true, false},
        {"a BBS's drop file, a UTF-8 terminal", {"-D", folder.file("door32.sys")}, true, false},
        {"a BBS's drop file, an 8-bit terminal", {"-D", folder.file("door32.sys")}, false, true},
        {"-E wins over the drop file", {"-D", folder.dir(), "-E", "utf8"}, false, false},
    };
    for (const auto& c : cases) {
        PtyHarness pty(24, 80, c.utf8Terminal);
        std::vector<std::string> args{"-m", folder.dir(), "--log", folder.file("ZORVANE.LOG")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        pty.start(args);
        pty.waitForText("has not been found.");
        const bool cp437 = pty.output().find("\xC4\xC4") != std::string::npos;
        const bool utf8 = pty.output().find("\xE2\x94\x80\xE2\x94\x80") != std::string::npos;
        EXPECT_EQ(cp437, c.cp437) << c.row;
        EXPECT_EQ(utf8, !c.cp437) << c.row;
        pty.hangUp();
        pty.waitForExit();
    }
}

}  // namespace
}  // namespace zorvane::e2e
