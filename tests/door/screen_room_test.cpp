#include "door/screen_room.h"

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
        RoomAnswer answer;
        int64_t at;  // the clock when it answered
    } cases[] = {
        {"other keys wait for Enter",
         [](ScriptedConnection& l) { l.arriveAt(1 * kSec, "x\x1b[A").arriveAt(3 * kSec, "\r"); },
         300, 0, RoomAnswer::Play, 3 * kSec},
        {"LF is Enter too", [](ScriptedConnection& l) { l.arriveAt(2 * kSec, "\n"); }, 0, 0,
         RoomAnswer::Play, 2 * kSec},
        {"a hang-up", [](ScriptedConnection& l) { l.arriveAt(1 * kSec, "a").hangUpAt(4 * kSec); },
         300, 0, RoomAnswer::HungUp, 4 * kSec},
        {"no key within the limit", [](ScriptedConnection& l) { l.arriveAt(9 * kSec, "\r"); }, 5, 0,
         RoomAnswer::Idle, 5 * kSec},
        {"a signal", [](ScriptedConnection&) {}, 0, 15, RoomAnswer::Signal, 0},
    };
    for (const auto& c : cases) {
        VirtualClock clock;
        ScriptedConnection line(clock);
        c.script(line);
        int sig = c.signal;
        RoomAnswer got =
            askForRoom(line, clock, "notice\r\n", c.idleSeconds, [sig] { return sig; });
        EXPECT_EQ(got, c.answer) << c.row;
        EXPECT_EQ(clock.nowUs(), c.at) << c.row;
        EXPECT_EQ(line.written(), "notice\r\n") << c.row;
    }
}

}  // namespace
}  // namespace zorvane::door
