// The probe inside the door host: its wait goes through the one wait, the
// replies never reach the game, keys typed around them all do, and a caller
// who is not asked costs nothing.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "tests/support/door_host_rig.h"
#include "visit/door_host.h"

namespace zorvane::door {
namespace {

constexpr int64_t kMs = 1000;
const std::function<bool()> kNoName = [] { return false; };

using Rig = testing::DoorHostRig;

TEST(DoorHostProbe, WaitsForTheAnswerOnlyAsLongAsItTakes) {
    struct Case {
        const char* row;
        std::vector<std::pair<int64_t, std::string>> arrivals;
        int64_t returnsAt;
        ProbeVerdict verdict;
        std::string keys;
    } cases[] = {
        {"an answer", {{4 * kMs, "\x1b[1;2R"}}, 4 * kMs, ProbeVerdict::Utf8, ""},
        {"keys around a split answer",
         {{1 * kMs, "ab\x1b[1"}, {6 * kMs, ";3Rc"}},
         6 * kMs,
         ProbeVerdict::SingleByte,
         "abc"},
        {"no answer", {}, TerminalProbe::kAnswerLimitUs, ProbeVerdict::NoAnswer, ""},
        {"a late answer is swallowed in the game",
         {{400 * kMs, "x\x1b[1;2Ry"}},
         TerminalProbe::kAnswerLimitUs,
         ProbeVerdict::NoAnswer,
         "xy"},
    };
    for (const auto& c : cases) {
        Rig rig;
        for (const auto& [at, bytes] : c.arrivals) rig.line.arriveAt(at, bytes);
        DoorHost& host = rig.make();
        ASSERT_TRUE(host.probeTerminal(true, false, kNoName)) << c.row;
        EXPECT_EQ(rig.clock.nowUs(), c.returnsAt) << c.row;
        EXPECT_EQ(host.probe()->verdict(), c.verdict) << c.row;
        EXPECT_EQ(rig.line.written(), TerminalProbe::request(true, false)) << c.row;
        rig.clock.advanceTo(500 * kMs);
        EXPECT_EQ(rig.keys(), c.keys) << c.row;
    }
}

TEST(DoorHostProbe, ATerminalNameEndsTheWaitAtOnce) {
    Rig rig;
    rig.line.arriveAt(2 * kMs, "k");
    DoorHost& host = rig.make();
    bool named = false;
    const std::function<bool()> decided = [&named] { return named; };
    // The name comes with the first read.
    host.windowReport = [&named] {
        named = true;
        return std::nullopt;
    };
    ASSERT_TRUE(host.probeTerminal(true, false, decided));
    EXPECT_EQ(rig.clock.nowUs(), 2 * kMs);
    EXPECT_EQ(rig.keys(), "k");
}

TEST(DoorHostProbe, NotAskingCostsNothingAndTheSizeAloneIsNotWaitedFor) {
    Rig rig;
    DoorHost& host = rig.make();
    ASSERT_TRUE(host.probeTerminal(false, false, kNoName));
    EXPECT_EQ(rig.line.written(), "");
    EXPECT_TRUE(rig.line.waits.empty());

    Rig sized;
    sized.line.arriveAt(3 * kMs, "\x1b[30;100R");
    DoorHost& sizedHost = sized.make();
    ASSERT_TRUE(sizedHost.probeTerminal(false, true, kNoName));
    EXPECT_EQ(sized.clock.nowUs(), 0);
    EXPECT_TRUE(sized.line.waits.empty());
    EXPECT_EQ(sized.line.written(), TerminalProbe::request(false, true));
    sized.clock.advanceTo(5 * kMs);
    EXPECT_EQ(sized.keys(), "");
    EXPECT_EQ(sizedHost.lastReportedSize(), (TerminalSize{100, 30}));
    EXPECT_EQ(sizedHost.lastSizeSource(), SizeSource::Probe);
}

TEST(DoorHostProbe, AHangUpDuringTheProbeEndsTheVisit) {
    Rig rig;
    rig.line.hangUpAt(10 * kMs);
    DoorHost& host = rig.make();
    EXPECT_FALSE(host.probeTerminal(true, false, kNoName));
    EXPECT_EQ(host.endReason(), EndReason::CarrierLost);
}

}  // namespace
}  // namespace zorvane::door
