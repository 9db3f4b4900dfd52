// The watched line: a hang-up seen by either side stops both.
#include "line/watched_line.h"

#include <gtest/gtest.h>

#include "tests/support/scripted_connection.h"

namespace zorvane::door {
namespace {

using testing::ScriptedConnection;
using testing::VirtualClock;

TEST(WatchedLine, AHangUpOnEitherSideEndsReadsAndWrites) {
    struct Case {
        const char* name;
        bool hangUp;       // the caller hangs up: the read sees it
        bool breakWrites;  // the line breaks: a write fails
    } cases[] = {{"read side", true, false}, {"write side", false, true}};
    for (const auto& c : cases) {
        VirtualClock clock;
        ScriptedConnection raw(clock);
        raw.arriveAt(0, "a");
        if (c.hangUp) raw.hangUpAt(0);
        if (c.breakWrites) raw.breakWritesAt(0);
        WatchedLine line(raw);
        EXPECT_FALSE(line.hungUp()) << c.name;
        std::string got;
        if (c.hangUp) {
            EXPECT_EQ(line.readAvailable(got), ReadStatus::Data) << "bytes before the hang-up";
            EXPECT_EQ(line.readAvailable(got), ReadStatus::Closed) << c.name;
        } else {
            EXPECT_FALSE(line.writeAll("x")) << c.name;
        }
        EXPECT_TRUE(line.hungUp()) << c.name;
        const int asked = raw.readsAfterClose;
        EXPECT_FALSE(line.writeAll("y")) << c.name;
        EXPECT_EQ(line.readAvailable(got), ReadStatus::Closed) << c.name;
        EXPECT_TRUE(raw.writes.empty()) << c.name << ": nothing written after the hang-up";
        EXPECT_EQ(raw.readsAfterClose, asked) << c.name << ": the line is not asked again";
        EXPECT_EQ(got, c.hangUp ? "a" : "") << c.name;
    }
}

}  // namespace
}  // namespace zorvane::door
