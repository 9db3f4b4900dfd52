// The caller's terminal as the door finds it out, end to end: libvterm on a
// pty or a socket answers the door's cursor-position reports, a telnet
// client reports its window, and a resized window gets its picture back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "tests/e2e/pty_harness.h"
#include "tests/e2e/socket_visit.h"
#include "tests/support/temp_folder.h"

namespace zorvane::e2e {
namespace {

using namespace std::string_view_literals;

struct Scratch {
    testing::TempFolder folder;
    std::string dir = folder.dir();
    Scratch() {
        std::filesystem::copy_file(std::string(ZORVANE_SOURCE_DIR) + "/sample/ZORVANE.INI",
                                   dir + "ZORVANE.INI");
    }
    std::string log() const {
        std::ifstream in(dir + "ZORVANE.LOG", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The log's line about the caller's terminal, without its time stamp.
    std::string terminalLine() const {
        std::string all = log();
        std::size_t at = all.find("Zorvane 1.1 : terminal ");
        if (at == std::string::npos) return "";
        return all.substr(at, all.find('\n', at) - at);
    }
};

using Cells = std::vector<ScreenCell>;

Cells snapshot(const PtyHarness& pty) {
    Cells cells;
    for (int y = 1; y <= 24; ++y)
        for (int x = 1; x <= 80; ++x) cells.push_back(pty.cell(x, y));
    return cells;
}

// The first cell that differs, as "x,y: was 'a' now 'b'"; empty when none.
std::string firstDifference(const Cells& before, const Cells& after) {
    for (std::size_t i = 0; i < before.size(); ++i) {
        const ScreenCell &b = before[i], &a = after[i];
        if (b.ch != a.ch || b.fg != a.fg || b.bg != a.bg || b.bold != a.bold || b.blink != a.blink)
            return std::to_string(i % 80 + 1) + "," + std::to_string(i / 80 + 1) + ": was '" +
                   b.ch + "' now '" + a.ch + "'";
    }
    return "";
}

// Reads until pred holds, or patience runs out; whether it held.
template <typename Pred>
bool readUntil(PtyHarness& pty, Pred pred) {
    const auto until = std::chrono::steady_clock::now() + kPatience;
    while (!pred() && std::chrono::steady_clock::now() < until) pty.settle(20ms);
    return pred();
}

// The menu's last strokes before it waits for a key: Play highlighted, then
// the cursor parked at the top left. Only then is the picture whole.
bool menuWaits(const PtyHarness& pty) {
    return pty.row(20).find("\xE2\x88\x9E Play \xE2\x88\x9E") != std::string::npos &&
           pty.cursor() == std::pair{1, 1};
}

TEST(TerminalE2E, AResizeInTheMachineScreenGivesThePictureBackCellByCell) {
    Scratch scratch;
    PtyHarness pty;
    pty.start({"-m", scratch.dir, "-E", "utf8", "--seed", "7", "--pause-scale", "0"});
    ASSERT_TRUE(pty.waitForText("ENTER")) << pty.screenText();
    pty.send("\r");
    ASSERT_TRUE(readUntil(pty, [&] { return menuWaits(pty); })) << pty.screenText();
    const Cells before = snapshot(pty);
    const auto repainted = [&] { return firstDifference(before, snapshot(pty)).empty(); };

    // Growing: the terminal may keep, clear or tear the old cells; here it
    // tore them, and the door must draw everything again.
    pty.scribble("\x1b[2J\x1b[5;5Htorn picture\x1b[20;1Hmore rubble");
    pty.resize(30, 100);
    readUntil(pty, repainted);
    EXPECT_EQ(firstDifference(before, snapshot(pty)), "") << pty.screenText();

    // Shrinking below 80 x 24: the notice instead of rubble, then the
    // picture back once there is room again.
    pty.resize(20, 60);
    ASSERT_TRUE(pty.waitForText("Your screen is 60 x 20; Zorvane needs 80 x 24."))
        << pty.screenText();
    pty.resize(24, 80);
    readUntil(pty, repainted);
    EXPECT_EQ(firstDifference(before, snapshot(pty)), "") << pty.screenText();

    // The game never noticed: it still takes its keys.
    pty.send("i");
    EXPECT_TRUE(pty.waitForText("Inserted :    10")) << pty.screenText();
}

TEST(TerminalE2E, AutoAsksThePtysTerminalAndLosesNoKeyTypedMeanwhile) {
    struct Case {
        bool utf8;
        const char* logged;
        const char* sent;  // the cabinet's lower half block
    } cases[] = {
        {true, "Zorvane 1.1 : terminal utf8 (probe: utf8 in ", "\xE2\x96\x84"},   // U+2584 in UTF-8
        {false, "Zorvane 1.1 : terminal cp437 (probe: single-byte in ", "\xDC"},  // CP437
    };
    for (const auto& c : cases) {
        Scratch scratch;
        PtyHarness pty(24, 80, c.utf8);
        pty.holdReplies(true);
        pty.start({"-m", scratch.dir, "-E", "auto", "--pause-scale", "0"});
        ASSERT_TRUE(pty.waitForOutput("\x1b[6n")) << c.logged;
        pty.send("\r");  // typed before the terminal answers
        pty.holdReplies(false);
        EXPECT_TRUE(pty.waitForText("Coin Left")) << c.logged << "\n" << pty.screenText();
        EXPECT_NE(pty.output().find(c.sent), std::string::npos) << c.logged;
        pty.send("\x1b");
        ASSERT_TRUE(pty.waitForExit()) << c.logged;
        EXPECT_EQ(scratch.terminalLine().rfind(c.logged, 0), 0u) << scratch.log();
        EXPECT_NE(scratch.terminalLine().find("80 x 24 (pty)"), std::string::npos) << scratch.log();
        EXPECT_EQ(pty.output().find("\x1b[6n"), pty.output().rfind("\x1b[6n"))
            << "one report asked: the pty knows the size";
    }
}

TEST(TerminalE2E, WhereNothingTellsTheSizeTheProbeFindsIt) {
    Scratch scratch;
    LoopbackPair line;
    ASSERT_TRUE(line.open());
    DoorProcess door;
    door.pid = spawnDoor({"-m", scratch.dir, "--log", scratch.dir + "ZORVANE.LOG", "-S",
                          std::to_string(line.door), "-E", "auto", "--pause-scale", "0"},
                         scratch.dir + "err.txt");
    ASSERT_GT(door.pid, 0);
    line.closeDoorEnd();
    TelnetCaller caller(line.caller, 20, 60);
    ASSERT_TRUE(caller.waitForText("Your screen is 60 x 20; Zorvane needs 80 x 24."))
        << caller.screenText();
    caller.send("\r");  // play on regardless
    ASSERT_TRUE(caller.waitForText("ENTER")) << caller.screenText();
    ::shutdown(line.caller, SHUT_RDWR);
    ASSERT_TRUE(door.waitExit(kPatience));
    const std::string logged = scratch.terminalLine();
    EXPECT_EQ(logged.rfind("Zorvane 1.1 : terminal utf8 (probe: utf8 in ", 0), 0u) << logged;
    EXPECT_TRUE(logged.ends_with(" ms), 60 x 20 (probe)")) << logged;
}

TEST(TerminalE2E, ASmallTelnetWindowIsToldAndGrowingItShowsTheGame) {
    Scratch scratch;
    LoopbackPair line;
    ASSERT_TRUE(line.open());
    DoorProcess door;
    door.pid =
        spawnDoor({"-m", scratch.dir, "--log", scratch.dir + "ZORVANE.LOG", "-S",
                   std::to_string(line.door), "--telnet", "-E", "cp437", "--pause-scale", "0"},
                  scratch.dir + "err.txt");
    ASSERT_GT(door.pid, 0);
    line.closeDoorEnd();
    TelnetCaller caller(line.caller);
    // WILL NAWS, then 60 x 20 at once, as clients do.
    caller.send("\xFF\xFB\x1F\xFF\xFA\x1F\x00\x3C\x00\x14\xFF\xF0"sv);
    ASSERT_TRUE(caller.waitForText("Your screen is 60 x 20; Zorvane needs 80 x 24."))
        << caller.screenText();
    caller.send("\xFF\xFA\x1F\x00\x50\x00\x18\xFF\xF0"sv);  // 80 x 24
    ASSERT_TRUE(caller.waitForText("ENTER")) << caller.screenText();
    EXPECT_FALSE(caller.find("Your screen is")) << caller.screenText();
    ::shutdown(line.caller, SHUT_RDWR);
    ASSERT_TRUE(door.waitExit(kPatience));
    EXPECT_EQ(scratch.terminalLine(), "Zorvane 1.1 : terminal cp437 (given), 80 x 24 (NAWS)")
        << scratch.log();
}

}  // namespace
}  // namespace zorvane::e2e
