// Play: the pay table, what a play does to the coins, the screen and the
// log, the no-stake notice, the credit's ceiling and the blanked reels.
#include "game/spin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "game/reels.h"
#include "tests/game/machine_fixture.h"

namespace zorvane {
namespace {

using testing::attrsOf;
using testing::MachineFixture;

// Pair and triple pay per symbol, as the help screen's table shows them.
struct PayRow {
    int16_t symbol, pair, triple;
};
constexpr PayRow kPayTable[] = {
    {kApple, kOutcomeHalf, 1},
    {kBanana, 1, 2},
    {kMelon, 2, 3},
    {kCherry, 3, 4},
    {kIce, 4, 5},
    {kJewelry, 5, 6},
    {kDice, 6, 7},
    {kBell, 7, 8},
    {kSeven, 8, 9},
    {kCoin, 9, 10},
    {kBar, 10, 11},
    {kRip, kOutcomeBankrupt, kOutcomeBankrupt},
};

TEST(JudgeReels, EveryPairAndTripleInEveryPlace) {
    for (const PayRow& row : kPayTable) {
        int16_t k = row.symbol;
        EXPECT_EQ(judgeReels(k, k, k), row.triple) << "three of " << k;
        for (int16_t other = 1; other <= 12; ++other) {
            if (other == k) continue;
            // Sorted, the odd symbol stands before or after the pair.
            int16_t v[3] = {k, k, other};
            std::sort(v, v + 3);
            EXPECT_EQ(judgeReels(v[0], v[1], v[2]), row.pair)
                << "two of " << k << " with " << other;
        }
    }
}

TEST(JudgeReels, MixedDraws) {
    struct Case {
        int16_t a, b, c, outcome;
    } cases[] = {
        {1, 2, 3, kOutcomeLost}, {3, 7, 12, kOutcomeLost},  // one R.I.P. decides nothing
        {10, 10, 12, 9},         {1, 12, 12, kOutcomeBankrupt}, {12, 12, 12, kOutcomeBankrupt},
        {0, 0, 0, kOutcomeLost},  // no symbol at all
    };
    for (const Case& c : cases)
        EXPECT_EQ(judgeReels(c.a, c.b, c.c), c.outcome) << c.a << "," << c.b << "," << c.c;
}

// rand() values that make spinReel stop on the given symbols.
std::deque<int> drawing(int16_t left, int16_t middle, int16_t right) {
    return {left - 1, middle - 1, right - 1};
}

TEST(SpinAndPay, PaysChargesAndReports) {
    struct Case {
        const char* name;
        int16_t coinLeft, stake, left, middle, right;
        int16_t after;
        const char* message;  // row 20 from column 30
        int numberColumn;
        const char* log;
    } cases[] = {
        {"three apples give the stake back", 95, 5, kApple, kApple, kApple, 100,
         "You've won 5 Coins.", 41, "Zorvane 1.1 : User wins 5 Coins"},
        {"two apples, odd stake, lower half", 95, 5, kApple, kMelon, kApple, 97,
         "You've won 2 Coins.", 41, "Zorvane 1.1 : User wins 2 Coins"},
        {"two apples, stake 1, a win of 0", 99, 1, kApple, kApple, kBell, 99, "You've won 0 Coins.",
         41, "Zorvane 1.1 : User wins 0 Coins"},
        {"three different lose the stake", 93, 7, kBanana, kDice, kSeven, 93, "  You lost 7 Coins!",
         41, "Zorvane 1.1 : User loses 7 Coins"},
        {"outer reels pair", 90, 10, kBar, kCherry, kBar, 190, "You've won 100 Coins.", 41,
         "Zorvane 1.1 : User wins 100 Coins"},
        {"two coins and R.I.P.", 90, 10, kCoin, kRip, kCoin, 180, "You've won 90 Coins.", 41,
         "Zorvane 1.1 : User wins 90 Coins"},
        {"two R.I.P.", 90, 10, kRip, kApple, kRip, 0, "  You are Bankrupt.", 0,
         "Zorvane 1.1 : User is Bankrupt"},
        {"three R.I.P.", 500, 10, kRip, kRip, kRip, 0, "  You are Bankrupt.", 0,
         "Zorvane 1.1 : User is Bankrupt"},
    };
    for (const Case& c : cases) {
        MachineFixture f;
        f.m.state.coinLeft = c.coinLeft;
        f.m.state.inserted = c.stake;
        f.host.randValues = drawing(c.left, c.middle, c.right);
        f.host.keys("\r");
        ASSERT_TRUE(f.run()) << c.name;

        EXPECT_EQ(f.m.state.coinLeft, c.after) << c.name;
        EXPECT_EQ(f.m.state.inserted, 0) << c.name;
        EXPECT_EQ(f.m.state.selectedItem, kPlay) << c.name;
        EXPECT_EQ(f.host.logLines, std::vector<std::string>{c.log}) << c.name;

        // Pauses: one per reel, then the result for two seconds.
        ASSERT_EQ(f.host.pauses.size(), 4u) << c.name;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(f.host.pauses[i].interval, 500u) << c.name;
        EXPECT_EQ(f.host.pauses[3].interval, 2000u) << c.name;
        const ScreenModel& result = f.host.pauses[3].screen;
        std::string message = c.message;
        EXPECT_EQ(result.text(20),
                  std::string(29, ' ') + message + std::string(80 - 29 - message.size(), ' '))
            << c.name;
        EXPECT_EQ(attrsOf(result, 20, 1, 29), std::string(29, '0')) << c.name;
        if (c.numberColumn != 0) {  // the number in white
            EXPECT_EQ(result.at(c.numberColumn, 20).attr, 0x0F) << c.name;
        }
        // The sorted symbols stay behind for the next judge.
        EXPECT_TRUE(std::is_sorted(f.m.reelSymbols.begin() + 1, f.m.reelSymbols.end())) << c.name;

        // Back at the menu: the bar redrawn, the counters new.
        EXPECT_EQ(f.host.screen.text(20, 12, 15), "Play") << c.name;
        EXPECT_EQ(f.host.screen.at(10, 20).ch, 0xEC) << c.name;
        char counters[32];
        std::snprintf(counters, sizeof counters, "%5i", c.after);
        EXPECT_EQ(f.host.screen.text(5, 45, 49), counters) << c.name;
        EXPECT_EQ(f.host.screen.text(5, 64, 68), "    0") << c.name;
    }
}

TEST(SpinAndPay, WaitMessageFollowsTheThirdReel) {
    MachineFixture f;
    f.m.state.inserted = 10;
    f.host.randValues = drawing(kBell, kDice, kSeven);
    f.host.keys("\r");
    ASSERT_TRUE(f.run());
    const auto& calls = f.host.calls;
    auto pauseIndex = [&](int nth) {
        int seen = 0;
        for (std::size_t i = 0; i < calls.size(); ++i)
            if (calls[i].rfind("int 15 ax=8300", 0) == 0 && ++seen == nth) return i;
        return calls.size();
    };
    auto find = [&](const std::string& call, std::size_t from) {
        return std::find(calls.begin() + from, calls.end(), call) - calls.begin();
    };
    std::size_t third = pauseIndex(3), fourth = pauseIndex(4);
    ASSERT_LT(fourth, calls.size());
    std::size_t wait = find("gotoXY 34,20", third);
    std::size_t result = find("gotoXY 30,20", third);
    EXPECT_LT(wait, result);
    EXPECT_LT(result, fourth);
    std::string shown;
    for (std::size_t i = wait; i < result; ++i)
        if (calls[i].rfind("putChar ", 0) == 0)
            shown.push_back(static_cast<char>(std::stoi(calls[i].substr(8), nullptr, 16)));
    EXPECT_EQ(shown, "Please Wait...");
}

TEST(SpinAndPay, NothingInsertedShowsTheNoticeOnly) {
    MachineFixture f;
    f.m.state.coinLeft = 40;
    f.host.randValues = {1, 2, 3};
    f.host.keys("\r");
    ASSERT_TRUE(f.run());
    ASSERT_EQ(f.host.pauses.size(), 1u);
    EXPECT_EQ(f.host.pauses[0].interval, 1000u);
    std::string notice = "You have to put some money in the machine!";
    EXPECT_EQ(f.host.pauses[0].screen.text(20),
              std::string(20, ' ') + notice + std::string(80 - 20 - notice.size(), ' '));
    EXPECT_EQ(f.host.randValues.size(), 3u);  // no reel spun
    EXPECT_TRUE(f.host.logLines.empty());
    EXPECT_EQ(f.m.state.coinLeft, 40);
    EXPECT_EQ(f.host.screen.text(20, 12, 15), "Play");
}

TEST(SpinAndPay, SecondPlayRightAfterFindsNoStake) {
    MachineFixture f;
    f.m.state.inserted = 10;
    f.host.randValues = drawing(kBell, kDice, kSeven);
    f.host.keys("\r\r");
    ASSERT_TRUE(f.run());
    ASSERT_EQ(f.host.pauses.size(), 5u);
    EXPECT_EQ(f.host.pauses[4].interval, 1000u);
    EXPECT_EQ(f.host.logLines.size(), 1u);
}

// The credit is 16 bits: a big win stops at 32767 instead of wrapping.
TEST(SpinAndPay, CreditStopsAtItsCeiling) {
    struct Case {
        int16_t coinLeft, stake, symbol, after;
        const char* log;
    } cases[] = {
        {32000, 1000, kBar, 32767, "Zorvane 1.1 : User wins 11000 Coins"},
        {0, 32767, kBar, 32767, "Zorvane 1.1 : User wins 360437 Coins"},
        {32756, 1, kBar, 32767, "Zorvane 1.1 : User wins 11 Coins"},
        {32755, 1, kBar, 32766, "Zorvane 1.1 : User wins 11 Coins"},
    };
    for (const Case& c : cases) {
        MachineFixture f;
        f.m.state.coinLeft = c.coinLeft;
        f.m.state.inserted = c.stake;
        f.host.randValues = drawing(c.symbol, c.symbol, c.symbol);
        f.host.keys("\r");
        ASSERT_TRUE(f.run());
        EXPECT_EQ(f.m.state.coinLeft, c.after) << c.coinLeft << "+" << c.stake;
        EXPECT_EQ(f.host.logLines, std::vector<std::string>{c.log});
    }
}

TEST(SpinAndPay, ResetMachineBlanksTheReelsBeforeTheMenuReturns) {
    for (bool reset : {true, false}) {
        MachineFixture f;
        f.m.config.resetMachine = reset;
        f.m.state.inserted = 10;
        f.host.randValues = drawing(kBell, kDice, kSeven);
        f.host.keys("\r");
        ASSERT_TRUE(f.run());
        const ScreenModel& during = f.host.pauses[3].screen;
        const ScreenModel& after = f.host.screen;
        for (int reel = 1; reel <= 3; ++reel) {
            int px = reelPictureColumn(reel), lx = reelLabelColumn(reel);
            for (int row = 9; row <= 14; ++row) {
                if (reset) {
                    EXPECT_EQ(after.text(row, px, px + 14), std::string(15, ' '));
                    EXPECT_EQ(attrsOf(after, row, px, 15), std::string(15, 'F'));
                } else {
                    for (int x = px; x < px + 15; ++x)
                        EXPECT_EQ(after.at(x, row), during.at(x, row)) << x << "," << row;
                }
            }
            if (reset) {
                EXPECT_EQ(after.text(16, lx, lx + 6), std::string(7, ' '));
                EXPECT_EQ(attrsOf(after, 16, lx, 7), "[7F][7F][7F][7F][7F][7F][7F]");
            } else {
                for (int x = lx; x < lx + 7; ++x) EXPECT_EQ(after.at(x, 16), during.at(x, 16));
            }
        }
        // After the result's pause, the reels are blanked before the menu
        // bar comes back, and left alone without the setting.
        auto& calls = f.host.calls;
        auto resultPause =
            std::find(calls.begin(), calls.end(), "int 15 ax=8300 bx=0000 cx=0000 dx=07D0");
        ASSERT_NE(resultPause, calls.end());
        auto blank = std::find(resultPause, calls.end(), "gotoXY 58,16");
        auto bar = std::find(resultPause, calls.end(), "gotoXY 1,20");
        ASSERT_NE(bar, calls.end());
        EXPECT_EQ(blank < bar, reset) << "resetMachine " << reset;
    }
}

}  // namespace
}  // namespace zorvane
