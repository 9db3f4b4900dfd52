// The machine's odds worked out exactly, not sampled: every one of the
// 12 x 12 x 12 draws of the three reels played once through the real play
// gives 1.0981 back per coin staked and 1.968 % bankrupt.
#include <gtest/gtest.h>

#include "game/module.h"
#include "game/spin.h"
#include "tests/support/test_host.h"

namespace zorvane {
namespace {

TEST(SpinOdds, EveryDrawPlayedOnceGivesTheReturnAndTheBankruptcyRate) {
    // A stake of two coins, so that a pair of Apples pays one whole coin.
    constexpr int16_t kStake = 2;
    constexpr int16_t kCredit = 1000;
    long draws = 0, paid = 0, bankrupt = 0;
    for (int left = 0; left < 12; ++left) {
        for (int middle = 0; middle < 12; ++middle) {
            for (int right = 0; right < 12; ++right) {
                testing::TestHost host;
                Module m(host);
                m.state.coinLeft = kCredit;
                m.state.inserted = kStake;
                host.randValues = {left, middle, right};  // symbols left + 1, ...
                spinAndPay(m);
                ++draws;
                if (m.state.coinLeft == 0)
                    ++bankrupt;
                else
                    paid += m.state.coinLeft - kCredit;
            }
        }
    }
    ASSERT_EQ(draws, 1728);
    // Three of a kind, one draw each: 1 + 2 + ... + 11 times the stake.
    // Two of a kind, 33 draws each (3 places for the odd reel, 11 symbols
    // on it): 1 to 10 times for Banana to Bar, half for Apples. Two or
    // three R.I.P.: 33 + 1 draws.
    const long expectedPaid = kStake * 66 + 33 * kStake * 55 + 33 * (kStake / 2);
    EXPECT_EQ(paid, expectedPaid);
    EXPECT_EQ(bankrupt, 34);
    EXPECT_NEAR(static_cast<double>(paid) / (kStake * draws), 1.0981, 0.00005);
    EXPECT_NEAR(100.0 * static_cast<double>(bankrupt) / static_cast<double>(draws), 1.968, 0.0005);
}

}  // namespace
}  // namespace zorvane
