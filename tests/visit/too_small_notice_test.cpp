// The too-small notice: its text, and the one watch of the window that puts
// it up for a plain caller and an ANSI one alike.
#include <gtest/gtest.h>

#include "tests/support/scripted_connection.h"
#include "visit/caller_window.h"
#include "visit/door_host.h"

namespace zorvane::door {
namespace {

using testing::ScriptedConnection;
using testing::VirtualClock;

constexpr int64_t kSec = 1'000'000;
constexpr TerminalSize kSmall{40, 12};

TEST(TooSmallNotice, OnlyATerminalSmallerThan80By24IsTold) {
    struct Case {
        int columns, rows;
        const char* says;  // nullptr: nothing
    } cases[] = {
        {80, 24, nullptr},
        {80, 25, nullptr},
        {132, 50, nullptr},
        {79, 24, "Your screen is 79 x 24; Zorvane needs 80 x 24."},
        {80, 23, "Your screen is 80 x 23; Zorvane needs 80 x 24."},
        {40, 12, "Your screen is 40 x 12; Zorvane needs 80 x 24."},
    };
    for (const auto& c : cases) {
        std::string notice = roomNotice({c.columns, c.rows});
        if (c.says == nullptr) {
            EXPECT_EQ(notice, "") << c.columns << " x " << c.rows;
        } else {
            EXPECT_EQ(notice.rfind(c.says, 0), 0u)
                << c.columns << " x " << c.rows << ": " << notice;
            EXPECT_EQ(notice.find('\x1b'), std::string::npos) << "plain text";
        }
    }
}

TEST(TooSmallNotice, APlainCallerPlaysOnEnterOrTheVisitEndsAsAnyOther) {
    struct Case {
        const char* row;
        void (*script)(ScriptedConnection&);
        int idleSeconds;
        int signal;
        EndReason end;  // None: the caller plays
        int64_t at;     // the clock when it answered
        const char* log;
    } cases[] = {
        {"other keys wait for Enter",
         [](ScriptedConnection& l) { l.arriveAt(1 * kSec, "x\x1b[A").arriveAt(3 * kSec, "\r"); },
         300, 0, EndReason::None, 3 * kSec, nullptr},
        {"LF is Enter too", [](ScriptedConnection& l) { l.arriveAt(2 * kSec, "\n"); }, 0, 0,
         EndReason::None, 2 * kSec, nullptr},
        {"a hang-up", [](ScriptedConnection& l) { l.arriveAt(1 * kSec, "a").hangUpAt(4 * kSec); },
         300, 0, EndReason::CarrierLost, 4 * kSec, "Zorvane 1.1 : caller hung up"},
        {"no key within the limit", [](ScriptedConnection& l) { l.arriveAt(99 * kSec, "\r"); }, 30,
         0, EndReason::Inactivity, 30 * kSec,
         "Zorvane 1.1 : visit ended after 30 seconds without a key"},
        {"a signal", [](ScriptedConnection&) {}, 0, 15, EndReason::Signal, 0,
         "Zorvane 1.1 : visit ended by SIGTERM"},
    };
    for (const auto& c : cases) {
        VirtualClock clock;
        ScriptedConnection line(clock);
        c.script(line);
        DoorSettings settings;
        settings.ansi = false;
        settings.idleTimeout = c.idleSeconds;
        DoorHost host(line, clock, settings);
        std::vector<std::string> log;
        host.logSink = [&log](std::string_view l) { log.emplace_back(l); };
        int sig = c.signal;
        host.signalPending = [sig] { return sig; };
        EXPECT_EQ(host.watchWindow(kSmall), c.end == EndReason::None) << c.row;
        EXPECT_EQ(host.endReason(), c.end) << c.row;
        EXPECT_EQ(clock.nowUs(), c.at) << c.row;
        EXPECT_EQ(log, c.log ? std::vector<std::string>{c.log} : std::vector<std::string>{})
            << c.row;
        if (c.signal == 0) {
            ASSERT_FALSE(line.writes.empty()) << c.row;
            EXPECT_EQ(line.writes[0], roomNotice(kSmall)) << c.row << ": no clearing, no colour";
        }
    }
}

TEST(TooSmallNotice, AnIdleCallerHearsTheBellAndReadsWhyTheVisitEnds) {
    VirtualClock clock;
    ScriptedConnection line(clock);
    DoorSettings settings;
    settings.ansi = false;
    settings.idleTimeout = 30;
    DoorHost host(line, clock, settings);
    EXPECT_FALSE(host.watchWindow(kSmall));
    std::vector<int64_t> bells;
    for (std::size_t i = 0; i < line.writes.size(); ++i)
        if (line.writes[i] == "\a") bells.push_back(line.writeTimes[i]);
    EXPECT_EQ(bells, std::vector<int64_t>{20 * kSec});
    EXPECT_NE(line.written().find("No key for 30 seconds"), std::string::npos);
}

TEST(TooSmallNotice, APlainCallerOfRoomIsNotWaitedFor) {
    for (std::optional<TerminalSize> size :
         {std::optional<TerminalSize>(TerminalSize{80, 24}), std::optional<TerminalSize>()}) {
        VirtualClock clock;
        ScriptedConnection line(clock);
        DoorSettings settings;
        settings.ansi = false;
        DoorHost host(line, clock, settings);
        EXPECT_TRUE(host.watchWindow(size));
        EXPECT_TRUE(line.writes.empty());
        EXPECT_TRUE(line.waits.empty());
    }
}

// An ANSI caller's game starts under the notice: its drawing is held, and
// comes back whole at Enter. A plain caller waits at the notice, and plays
// on at Enter. Either way that Enter is the notice's, not the game's.
TEST(TooSmallNotice, UnderTheNoticeTheGameIsHeldUntilEnter) {
    for (bool ansi : {true, false}) {
        VirtualClock clock;
        ScriptedConnection line(clock);
        line.arriveAt(2 * kSec, "x\r").arriveAt(3 * kSec, "\r");
        DoorSettings settings;
        settings.ansi = ansi;
        DoorHost host(line, clock, settings);
        ASSERT_TRUE(host.watchWindow(kSmall));
        const std::string cleared = ansi ? "\x1b[2J\x1b[H" : "";
        EXPECT_EQ(line.written(), cleared + roomNotice(kSmall)) << ansi;
        EXPECT_EQ(clock.nowUs(), ansi ? 0 : 2 * kSec) << ansi << ": only a plain caller waits";
        line.writes.clear();
        host.hostPrintf("Reels");
        host.flush();
        EXPECT_EQ(line.written().find("Reels") != std::string::npos, !ansi)
            << ansi << ": held only under an ANSI caller's notice";
        EXPECT_EQ(host.hostWaitKeyFrom("\r"), '\r') << ansi;
        EXPECT_EQ(clock.nowUs(), 3 * kSec) << ansi << ": the first Enter was the notice's";
        EXPECT_NE(line.written().find("Reels"), std::string::npos) << ansi;
    }
}

}  // namespace
}  // namespace zorvane::door
