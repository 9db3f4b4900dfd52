// The visit's limits: the bell, the warning and the ends, each once and in
// turn, and nothing due without limits.
#include "visit/visit_limits.h"

#include <gtest/gtest.h>

#include <limits>

namespace zorvane::door {
namespace {

constexpr int64_t kSec = 1'000'000;
using Due = VisitLimits::Due;

TEST(VisitLimits, BellWarningAndEndsComeInTurnAndOnce) {
    struct Step {
        int64_t at;
        bool key;  // a key arrives at this moment first
        Due due;
    };
    struct Case {
        const char* name;
        int idleSeconds;
        std::optional<int> minutes;
        std::vector<Step> steps;
    } cases[] = {
        {"bell 10 s ahead, once",
         30,
         std::nullopt,
         {{19 * kSec, false, Due::Nothing},
          {20 * kSec, false, Due::Bell},
          {25 * kSec, false, Due::Nothing},
          {30 * kSec, false, Due::Inactivity}}},
        {"a key starts the limit again and rearms the bell",
         30,
         std::nullopt,
         {{20 * kSec, false, Due::Bell},
          {29 * kSec, true, Due::Nothing},
          {48 * kSec, false, Due::Nothing},
          {49 * kSec, false, Due::Bell},
          {59 * kSec, false, Due::Inactivity}}},
        {"a limit of 10 s or less has no bell",
         10,
         std::nullopt,
         {{5 * kSec, false, Due::Nothing}, {10 * kSec, false, Due::Inactivity}}},
        {"no limits at all", 0, std::nullopt, {{1'000'000 * kSec, false, Due::Nothing}}},
        {"time left: a warning a minute ahead, keys add nothing",
         0,
         3,
         {{119 * kSec, true, Due::Nothing},
          {120 * kSec, false, Due::TimeWarning},
          {121 * kSec, false, Due::Nothing},
          {180 * kSec, true, Due::TimeUp}}},
        {"the end comes before any warning", 0, 0, {{0, false, Due::TimeUp}}},
    };
    for (const auto& c : cases) {
        VisitLimits limits(0, c.idleSeconds, c.minutes);
        for (const Step& s : c.steps) {
            if (s.key) limits.keyArrived(s.at);
            if (s.due != Due::Nothing) {
                EXPECT_LE(limits.nextDueUs(), s.at) << c.name << " at " << s.at;
            } else if (limits.nextDueUs() <= s.at) {
                ADD_FAILURE() << c.name << ": due at " << limits.nextDueUs() << " yet nothing at "
                              << s.at;
            }
            EXPECT_EQ(limits.check(s.at), s.due) << c.name << " at " << s.at;
        }
    }
}

TEST(VisitLimits, NothingIsDueWithoutLimits) {
    VisitLimits limits(5 * kSec, 0, std::nullopt);
    EXPECT_EQ(limits.nextDueUs(), std::numeric_limits<int64_t>::max());
}

}  // namespace
}  // namespace zorvane::door
