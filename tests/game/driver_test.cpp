// Start-up: the order of its steps and the two early exits, as the caller
// sees them and as the host's record shows them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/game/machine_fixture.h"
#include "tests/support/temp_folder.h"

namespace zorvane {
namespace {

namespace fs = std::filesystem;
using testing::attrsOf;
using testing::SnapshotHost;

// A module directory of its own per test, removed afterwards.
struct ModuleFolder {
    testing::TempFolder folder;
    fs::path dir = folder.path();
    explicit ModuleFolder(bool withIni) {
        if (withIni) std::ofstream(dir / "ZORVANE.INI");  // empty is enough
    }
    std::string prefix() const { return folder.dir(); }
};

std::size_t indexOf(const std::vector<std::string>& calls, const std::string& call,
                    std::size_t from = 0) {
    return std::find(calls.begin() + from, calls.end(), call) - calls.begin();
}

TEST(ModuleDriver, StartUpRunsInItsOrder) {
    ModuleFolder folder(true);
    SnapshotHost host;
    host.moduleDir = folder.prefix();
    host.setDataDirectory(folder.prefix());
    host.iniValues = {{"StartCredit", "250"}, {"OperatingSystem", "0"}};
    host.environment["OS2DOING"] = "1";
    host.endWhenExhausted = true;
    host.keys("\r\x1b");  // the title's Enter, then Escape at the menu
    EXPECT_EQ(runModule(host), 0);

    const auto& calls = host.calls;
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0], "installHandler 6");
    EXPECT_EQ(calls[1], "print \f");
    ASSERT_FALSE(host.iniReads.empty());
    for (const auto& read : host.iniReads)
        EXPECT_EQ(read.substr(0, read.find('|')), folder.prefix() + "ZORVANE.INI");

    std::size_t lastIni = 0;
    for (std::size_t i = 0; i < calls.size(); ++i)
        if (calls[i].rfind("readIni ", 0) == 0) lastIni = i;
    std::size_t activity = indexOf(calls, "windowTitle Using Zorvan");
    std::size_t log = indexOf(calls, "log 0 Zorvane 1.1 - Tarnhollowen Productions");
    std::size_t firstIdle = indexOf(calls, "int 28 ax=0000 bx=0000 cx=0000 dx=0000");
    std::size_t firstHighlight = indexOf(calls, "gotoXY 10,20");
    ASSERT_LT(firstHighlight, calls.size());
    EXPECT_LT(lastIni, activity);
    EXPECT_LT(activity, log);
    EXPECT_LT(log, firstIdle);  // the strategy chosen from the file is in use
    EXPECT_LT(log, firstHighlight);
    EXPECT_EQ(host.logLines.front(), "Zorvane 1.1 - Tarnhollowen Productions");

    // The title and its Enter prompt come before the machine is drawn.
    std::size_t titlePrompt = indexOf(calls, "waitKeyFrom", log);
    std::size_t machineClear = 0;  // the last clear before the menu
    for (std::size_t i = 0; i < firstHighlight; ++i)
        if (calls[i] == "print \f") machineClear = i;
    EXPECT_LT(log, titlePrompt);
    EXPECT_LT(titlePrompt, machineClear);
    EXPECT_LT(machineClear, firstHighlight);

    // coinLeft took StartCredit before the counters were first drawn.
    std::size_t counter = indexOf(calls, "gotoXY 45,5", machineClear);
    ASSERT_LT(counter + 2, calls.size());
    EXPECT_EQ(calls[counter + 2], "print   250");
}

// A caller without ANSI is turned away before anything is read or written,
// whether the configuration file is there or not.
TEST(ModuleDriver, NoAnsiExit) {
    struct Case {
        const char* name;
        bool withIni;
        uint32_t flags;
    } cases[] = {
        {"no flags, file present", true, 0},
        {"no flags, file missing", false, 0},
        {"every other flag set", true, ~kUserFlagAnsi},
    };
    for (const Case& c : cases) {
        ModuleFolder folder(c.withIni);
        SnapshotHost host;
        host.moduleDir = folder.prefix();
        host.environment["OS2DOING"] = "1";
        host.user.userFlags = c.flags;
        host.keys("\r");
        EXPECT_EQ(runModule(host), 0) << c.name;

        ASSERT_EQ(host.waits.size(), 1u) << c.name;
        const ScreenModel& s = host.waits[0];
        std::string warning = "Warning! This PEX needs ANSi for complete functionality.";
        std::string prompt = "Press [ENTER] to continue.";
        EXPECT_EQ(s.text(1), std::string(80, ' ')) << c.name;
        EXPECT_EQ(s.text(2, 1, 15), "Zorvane 1.1 \xC4\xC4 ") << c.name;
        EXPECT_EQ(attrsOf(s, 2, 1, 16), "FFFFFFFFFFF7777F") << c.name;  // notice in white
        EXPECT_NE(s.at(17, 2).ch, ' ') << c.name;
        EXPECT_EQ(s.text(3), std::string(80, ' ')) << c.name;
        EXPECT_EQ(s.text(4, 1, warning.size()), warning) << c.name;
        EXPECT_EQ(attrsOf(s, 4, 1, warning.size()), std::string(warning.size(), '7')) << c.name;
        EXPECT_EQ(s.text(5, 1, prompt.size()), prompt) << c.name;

        EXPECT_TRUE(host.iniReads.empty()) << c.name;
        EXPECT_TRUE(host.logLines.empty()) << c.name;
        EXPECT_TRUE(host.windowTitles.empty()) << c.name;
        EXPECT_FALSE(fs::exists(folder.dir / "VOROVU.ON")) << c.name;
        EXPECT_EQ(host.screen.clears(), 1) << c.name;  // the opening "\f" only
    }
}

// The module directory is a prefix exactly as given: without its trailing
// separator the file beside it is not found, and the joined path is shown.
TEST(ModuleDriver, MissingFileExitNamesThePathAsJoined) {
    ModuleFolder folder(false);
    fs::create_directories(folder.dir / "sub");
    std::ofstream(folder.dir / "sub" / "ZORVANE.INI");
    SnapshotHost host;
    host.moduleDir = (folder.dir / "sub").string();
    host.environment["OS2DOING"] = "1";
    host.keys("\r");
    EXPECT_EQ(runModule(host), 0);

    ASSERT_EQ(host.waits.size(), 1u);
    const ScreenModel& s = host.waits[0];
    std::string path = (folder.dir / "subZORVANE.INI").string();
    std::string line = "The file " + path + " has not been found.";
    std::string warning = "Warning! The Sysop installed this PEX incorrect.";
    ASSERT_LE(line.size(), 80u);
    EXPECT_EQ(s.text(2, 1, 15), "Zorvane 1.1 \xC4\xC4 ");
    EXPECT_EQ(s.text(3), std::string(80, ' '));
    EXPECT_EQ(s.text(4, 1, warning.size()), warning);
    EXPECT_EQ(s.text(5, 1, line.size()), line);
    EXPECT_EQ(attrsOf(s, 5, 1, line.size()),
              std::string(9, '7') + std::string(path.size(), 'F') + std::string(20, '7'));
    EXPECT_EQ(s.text(6), std::string(80, ' '));
    EXPECT_EQ(s.text(7, 1, 26), "Press [ENTER] to continue.");

    // Then the screen is cleared and the module ends, having read and
    // written nothing.
    EXPECT_EQ(host.screen.clears(), 2);
    for (int y = 1; y <= 24; ++y) EXPECT_EQ(host.screen.text(y), std::string(80, ' '));
    EXPECT_TRUE(host.iniReads.empty());
    EXPECT_TRUE(host.logLines.empty());
    EXPECT_TRUE(host.windowTitles.empty());
    EXPECT_FALSE(fs::exists(folder.dir / "subVOROVU.ON"));
    EXPECT_FALSE(fs::exists(folder.dir / "sub" / "VOROVU.ON"));
}

}  // namespace
}  // namespace zorvane
