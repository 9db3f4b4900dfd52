// The too-small-screen notice: who is told, how the caller goes on, and an
// idle caller's bell and end.
#include "visit/screen_room.h"

#include <gtest/gtest.h>

#include "tests/support/scripted_connection.h"

namespace zorvane::door {
namespace {

using testing::ScriptedConnection;
using testing::VirtualClock;

constexpr int64_t kSec = 1'000'000;

TEST(ScreenRoom, OnlyATerminalSmallerThan80By24IsTold) {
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

TEST(ScreenRoom, TheCallerPlaysOnEnterOrTheVisitEndsAsAnyOther) {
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
        settings.idleTimeout = c.idleSeconds;
        DoorHost host(line, clock, settings);
        std::vector<std::string> log;
        host.logSink = [&log](std::string_view l) { log.emplace_back(l); };
        int sig = c.signal;
        host.signalPending = [sig] { return sig; };
        EXPECT_EQ(askForRoom(host, "notice\r\n"), c.end == EndReason::None) << c.row;
        EXPECT_EQ(host.endReason(), c.end) << c.row;
        EXPECT_EQ(clock.nowUs(), c.at) << c.row;
        EXPECT_EQ(log, c.log ? std::vector<std::string>{c.log} : std::vector<std::string>{})
            << c.row;
        if (c.signal == 0) {
            ASSERT_FALSE(line.writes.empty()) << c.row;
            EXPECT_EQ(line.writes[0], "notice\r\n") << c.row;
        }
    }
}

TEST(ScreenRoom, AnIdleCallerHearsTheBellAndReadsWhyTheVisitEnds) {
    VirtualClock clock;
    ScriptedConnection line(clock);
    DoorSettings settings;
    settings.idleTimeout = 30;
    DoorHost host(line, clock, settings);
    EXPECT_FALSE(askForRoom(host, "notice\r\n"));
    std::vector<int64_t> bells;
    for (std::size_t i = 0; i < line.writes.size(); ++i)
        if (line.writes[i] == "\a") bells.push_back(line.writeTimes[i]);
    EXPECT_EQ(bells, std::vector<int64_t>{20 * kSec});
    EXPECT_NE(host.writer().model().text(24).find("No key for 30 seconds"), std::string::npos);
}

}  // namespace
}  // namespace zorvane::door
