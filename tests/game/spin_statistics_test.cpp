// Over many seeded draws the reels and the pay table give the machine's
// known odds: fair symbols, 1.098 back per coin staked, 1.97 % bankrupt.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "game/spin.h"
#include "tests/support/test_host.h"

namespace zorvane {
namespace {

TEST(SpinStatistics, SharesReturnAndBankruptcyRate) {
    // 1,200,000 spins keep the return's sampling error near 0.0023, well
    // inside the 0.01 asked of it.
    constexpr int kSpins = 1'200'000;
    testing::TestHost host;  // its seeded generator stands in for rand()
    std::array<long, 13> drawn{};
    double returned = 0;
    long bankrupt = 0;
    for (int spin = 0; spin < kSpins; ++spin) {
        int16_t v[3];
        for (int16_t& s : v) {
            s = static_cast<int16_t>(host.hostRand() % 12 + 1);
            ++drawn[s];
        }
        std::sort(v, v + 3);
        int16_t outcome = judgeReels(v[0], v[1], v[2]);
        if (outcome == kOutcomeBankrupt)
            ++bankrupt;
        else if (outcome == kOutcomeHalf)
            returned += 0.5;
        else if (outcome > 0)
            returned += outcome;
    }
    for (int s = 1; s <= 12; ++s) {
        double share = static_cast<double>(drawn[s]) / (3.0 * kSpins);
        EXPECT_NEAR(share, 1.0 / 12, 0.01 / 12) << "symbol " << s;
    }
    EXPECT_NEAR(returned / kSpins, 1.098, 0.01);
    EXPECT_NEAR(100.0 * bankrupt / kSpins, 1.97, 0.2);
}

}  // namespace
}  // namespace zorvane
