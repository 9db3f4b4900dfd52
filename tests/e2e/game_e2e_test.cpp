// A whole visit of the real program in a pseudo-terminal: title, machine
// screen, an insert and a play, Help and back, Escape. At each stop the
// screen libvterm shows must be the one the module draws on the test host
// for the same keys and the same seed, cell by cell, colours included.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "line/encoding.h"
#include "tests/e2e/pty_harness.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_host.h"

namespace zorvane::e2e {
namespace {

constexpr uint32_t kSeed = 4242;

const std::map<std::string, std::string> kSettings = {
    {"OperatingSystem", "0"}, {"StartCredit", "100"},   {"MinimumCredit", "10"},
    {"MaximumCredit", "50"},  {"MaximumToWin", "5000"}, {"ResetMachine", "No"},
    {"AliasMode", "No"},
};

struct Scratch {
    testing::TempFolder folder;
    std::string path = folder.dir();
    Scratch() {
        std::ofstream ini(path + "ZORVANE.INI");
        for (const auto& [key, value] : kSettings) ini << key << " = " << value << "\r\n";
    }
};

// The screen the module leaves on the test host once it waits for more keys
// than the script holds.
ScreenModel modelScreenAfter(const std::string& keys) {
    Scratch scratch;
    testing::TestHost host;
    host.recordOutput = false;
    host.moduleDir = scratch.path;
    host.setDataDirectory(scratch.path);
    host.iniValues = kSettings;
    host.setUser("Vera Caller");
    host.generator.seed(kSeed);
    host.keys(keys);
    try {
        testing::runModule(host);
    } catch (const testing::ScriptExhausted&) {
    }
    return host.screen;
}

// libvterm's palette index back to the PC colour: ANSI and PC order are the
// same permutation both ways (red and blue, cyan and brown swap).
int pcColour(int ansi) {
    static const int kSwap[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return kSwap[ansi & 7];
}

uint8_t attributeOf(const ScreenCell& c) {
    int fg = c.fg < 0 ? 7 : pcColour(c.fg) | (c.fg >= 8 ? 8 : 0);
    if (c.bold) fg |= 8;
    int bg = c.bg < 0 ? 0 : pcColour(c.bg);
    return static_cast<uint8_t>((c.blink ? 0x80 : 0) | bg << 4 | fg);
}

// Every cell that differs, as "x,y want/got" lines (at most a screenful).
std::vector<std::string> differences(const ScreenModel& want, const PtyHarness& pty) {
    std::vector<std::string> out;
    for (int y = 1; y <= ScreenModel::kRows; ++y) {
        for (int x = 1; x <= ScreenModel::kColumns; ++x) {
            const Cell& w = want.at(x, y);
            ScreenCell got = pty.cell(x, y);
            std::string wantCh(door::cp437ToUtf8(w.ch));
            bool wantBlank = w.ch == ' ' || w.ch == 0;
            bool gotBlank = got.ch == " ";
            uint8_t gotAttr = attributeOf(got);
            bool same =
                wantBlank && gotBlank
                    ? (w.attr & 0x70) == (gotAttr & 0x70)  // a blank shows only its background
                    : wantCh == got.ch && w.attr == gotAttr;
            if (!same && out.size() < 40) {
                char line[96];
                std::snprintf(line, sizeof line, "%d,%d want '%s' %02X got '%s' %02X", x, y,
                              wantCh.c_str(), w.attr, got.ch.c_str(), gotAttr);
                out.emplace_back(line);
            }
        }
    }
    return out;
}

TEST(GameE2E, AVisitLooksAsTheModuleDrawsIt) {
    Scratch scratch;
    PtyHarness pty;
    pty.start({"--module-dir", scratch.path, "--seed", std::to_string(kSeed), "--pause-scale", "0",
               "-E", "utf8", "--user", "Vera Caller", "--idle-timeout", "0"});

    struct Stop {
        const char* name;
        std::string keys;     // typed on arrival at this stop
        const char* showing;  // text that says the stop is reached
    };
    const Stop stops[] = {
        {"title", "", "Press [ENTER] to continue"},
        {"machine screen", "\r", "Coin Left :"},
        {"after an insert", "i", "Inserted :    10"},
        {"after a hotkey play", "p", "Inserted :     0"},
        {"help", "h", "Combination"},
        {"machine screen again", "\r", "Coin Left :"},
    };
    std::string typed;
    for (const Stop& stop : stops) {
        SCOPED_TRACE(stop.name);
        pty.send(stop.keys);
        typed += stop.keys;
        ASSERT_TRUE(pty.waitForText(stop.showing)) << pty.screenText();
        // The stop's text can show before the rest of its screen is drawn:
        // give a slow machine time to finish the picture.
        ScreenModel want = modelScreenAfter(typed);
        std::vector<std::string> diff;
        const auto until = std::chrono::steady_clock::now() + kPatience;
        do {
            pty.settle(std::chrono::milliseconds(100));
            diff = differences(want, pty);
        } while (!diff.empty() && std::chrono::steady_clock::now() < until);
        EXPECT_TRUE(diff.empty()) << ::testing::PrintToString(diff) << "\n" << pty.screenText();
    }

    pty.send("\x1b");
    auto status = pty.waitForExit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    for (int y = 1; y <= 24; ++y) EXPECT_EQ(pty.row(y), std::string(80, ' ')) << "row " << y;
    // Escape records nothing.
    EXPECT_FALSE(std::filesystem::exists(scratch.path + "ZORVANE.SCO"));
}

}  // namespace
// A name carrying C1 controls (CSI 0x9B, OSC 0x9D), on a CP437 line: a
// terminal that reads 8-bit text as ISO 8859 (a local one under LANG=C)
// would act on them. Neither the name on the command line nor a stored one
// reaches the terminal raw; the game's own screens hold no such byte.
TEST(GameE2E, ANameNeverSendsAC1ControlRaw) {
    Scratch scratch;
    PtyHarness pty(24, 80, false);
    pty.start({"--module-dir", scratch.path, "--seed", std::to_string(kSeed), "--pause-scale", "0",
               "-E", "cp437", "--user",
               "Eve\x9b"
               "2J\x9d"
               "0;x\x9c",
               "--idle-timeout", "0"});
    ASSERT_TRUE(pty.waitForText("Press [ENTER] to continue")) << pty.screenText();
    pty.send("\r");
    ASSERT_TRUE(pty.waitForText("Coin Left :")) << pty.screenText();
    pty.send("i");
    ASSERT_TRUE(pty.waitForText("Inserted :    10")) << pty.screenText();
    pty.send("q");
    ASSERT_TRUE(pty.waitForText("Eve2J0;x")) << pty.screenText();
    pty.send("\r");
    auto status = pty.waitForExit();
    ASSERT_TRUE(status);
    const std::string& out = pty.output();
    const auto c1 = std::find_if(out.begin(), out.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 0x80 && static_cast<unsigned char>(c) <= 0x9F;
    });
    EXPECT_EQ(c1, out.end()) << "a C1 byte at " << (c1 - out.begin());
}

}  // namespace zorvane::e2e
