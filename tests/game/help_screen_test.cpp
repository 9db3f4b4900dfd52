// The help screen: its stored lines, the frame, the headers, the pay table
// as shown and the Enter prompt.
#include "game/help_screen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/test_host.h"

namespace zorvane {
namespace {

using testing::TestHost;

// Drawn once, with Enter coming only after other keys.
struct HelpScreenTest : ::testing::Test {
    void SetUp() override {
        host.keys("x \x1b\r");
        showHelpScreen(host);
    }
    TestHost host;
};

TEST(HelpLines, StoredByteCounts) {
    const size_t bytes[kHelpLineCount] = {84, 128, 80,  136, 136, 80,  124, 120, 80,  136, 136,
                                          80, 136, 136, 80,  128, 120, 80,  144, 148, 80,  80};
    for (int i = 0; i < kHelpLineCount; ++i) {
        EXPECT_EQ(std::strlen(kHelpLines[i]), bytes[i]) << "line " << i + 1;
        EXPECT_EQ(kHelpLines[i][bytes[i] - 1], '\n') << "line " << i + 1;
    }
}

TEST_F(HelpScreenTest, ClearsThenFillsRowsOneTo22WithoutWrapping) {
    EXPECT_EQ(host.calls.front(), "print \f");
    EXPECT_EQ(host.screen.scrolls(), 0);
    for (int y = 1; y <= 22; ++y) {
        // Every line is 79 cells: a border at both ends, column 80 untouched.
        EXPECT_NE(host.screen.at(1, y).ch, ' ') << "row " << y;
        EXPECT_NE(host.screen.at(79, y).ch, ' ') << "row " << y;
        EXPECT_EQ(host.screen.at(80, y), (Cell{' ', 0x07})) << "row " << y;
        EXPECT_EQ(host.screen.at(1, y).attr, 0x08) << "row " << y;
        EXPECT_EQ(host.screen.at(79, y).attr, 0x08) << "row " << y;
    }
    EXPECT_EQ(host.screen.at(1, 22).ch, 0xC0);
    EXPECT_EQ(host.screen.at(79, 22).ch, 0xD9);
}

TEST_F(HelpScreenTest, BodyTopHasCornersAndOneJunction) {
    EXPECT_EQ(host.screen.at(1, 3).ch, 0xDA);
    EXPECT_EQ(host.screen.at(79, 3).ch, 0xBF);
    for (int x = 2; x <= 78; ++x) EXPECT_EQ(host.screen.at(x, 3).ch, x == 40 ? 0xC2 : 0xC4) << x;
    // The header's junctions stand at 27 and 66 and stop there.
    EXPECT_EQ(host.screen.at(27, 1).ch, 0xC2);
    EXPECT_EQ(host.screen.at(66, 1).ch, 0xC2);
    EXPECT_EQ(host.screen.at(27, 2).ch, 0xB3);
    EXPECT_EQ(host.screen.at(66, 2).ch, 0xB3);
}

TEST_F(HelpScreenTest, HeadersLightTheirFirstLetter) {
    EXPECT_EQ(host.screen.text(2, 3, 13), "Combination");
    EXPECT_EQ(host.screen.text(2, 29, 38), "Multiplier");
    EXPECT_EQ(host.screen.text(2, 42, 52), "Combination");
    EXPECT_EQ(host.screen.text(2, 68, 77), "Multiplier");
    for (int x : {3, 29, 42, 68}) {
        EXPECT_EQ(host.screen.at(x, 2).attr, 0x0F) << x;
        EXPECT_EQ(host.screen.at(x + 1, 2).attr, 0x07) << x;
    }
}

TEST_F(HelpScreenTest, PayTableAsShown) {
    // Symbol, its name as the cells show it, and what two and three of it pay.
    struct Row {
        int symbol;
        const char* cell;
        const char* pair;
        const char* triple;
    };
    const Row rows[] = {
        {1, " APPLE ", "\xABx", "1x"}, {2, "BANANA ", "1x", "2x"},    {3, " MELON ", "2x", "3x"},
        {4, "CHERRY ", "3x", "4x"},    {5, "  ICE  ", "4x", "5x"},    {6, "JEWELRY", "5x", "6x"},
        {7, " DICE  ", "6x", "7x"},    {8, " BELL  ", "7x", "8x"},    {9, " SEVEN ", "8x", "9x"},
        {10, " COIN  ", "9x", "10x"},  {11, "  BAR  ", "10x", "11x"},
    };
    for (const Row& r : rows) {
        const bool left = r.symbol <= 6;
        const int pairRow = 4 + 3 * ((r.symbol - 1) % 6);
        const int first = left ? 3 : 42;      // first symbol cell
        const int fieldEnd = left ? 34 : 73;  // the multiplier's "x"
        for (int y : {pairRow, pairRow + 1}) {
            const std::string shown = host.screen.text(y, first, first + 6);
            EXPECT_EQ(shown, r.cell) << "symbol " << r.symbol << " row " << y;
            EXPECT_EQ(host.screen.text(y, first + 8, first + 14), r.cell) << r.symbol;
        }
        // The third cell: any other symbol (seven dark grey blocks), or the symbol.
        EXPECT_EQ(host.screen.text(pairRow, first + 16, first + 22), std::string(7, '\xFE'));
        EXPECT_EQ(host.screen.at(first + 16, pairRow).attr, 0x08);
        EXPECT_EQ(host.screen.text(pairRow + 1, first + 16, first + 22), r.cell) << r.symbol;

        const std::string pair = r.pair, triple = r.triple;
        EXPECT_EQ(host.screen.text(pairRow, fieldEnd - pair.size() + 1, fieldEnd), pair)
            << "symbol " << r.symbol;
        EXPECT_EQ(host.screen.text(pairRow + 1, fieldEnd - triple.size() + 1, fieldEnd), triple)
            << "symbol " << r.symbol;
        EXPECT_EQ(host.screen.at(fieldEnd, pairRow).attr, 0x0F) << r.symbol;
        EXPECT_EQ(host.screen.at(fieldEnd, pairRow + 1).attr, 0x0F) << r.symbol;
        // The blank line below each group.
        EXPECT_EQ(host.screen.text(pairRow + 2, 2, 39), std::string(38, ' '));
    }
}

TEST_F(HelpScreenTest, RipBankrupts) {
    for (int y : {19, 20}) {
        EXPECT_EQ(host.screen.text(y, 42, 48), "R.I.P. ");
        EXPECT_EQ(host.screen.at(42, y).attr, 0x4F);
        EXPECT_EQ(host.screen.text(y, 68, 77), "*BANKRUPT*");
        EXPECT_EQ(host.screen.at(68, y).attr, 0x07);
        for (int x = 69; x <= 76; ++x) EXPECT_EQ(host.screen.at(x, y).attr, 0x0E) << x;
        EXPECT_EQ(host.screen.at(77, y).attr, 0x07);
    }
}

TEST_F(HelpScreenTest, PromptOnRow23WaitsForEnterOnly) {
    EXPECT_EQ(host.screen.text(23, 28, 52), "Press [ENTER] to continue");
    EXPECT_EQ(host.screen.at(27, 23).attr, 0x00);
    // The three other keys were passed over; the screen ended with the Enter.
    EXPECT_EQ(host.callsStartingWith("waitKeyFrom").size(), 1u);
    EXPECT_EQ(host.calls.back(), "putChar 0D");
    EXPECT_THROW(host.hostWaitKeyFrom("\r"), testing::ScriptExhausted);
}

}  // namespace
}  // namespace zorvane
