// The reel symbols: every picture and label as designed, drawn over any
// other in any window without a cell left over, and the draw that picks them.
#include "game/reels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/test_host.h"

namespace zorvane {
namespace {

using testing::TestHost;

const char* const kNames[] = {"",     "Apple", "Banana", "Melon", "Cherry", "Ice",   "Jewelry",
                              "Dice", "Bell",  "Seven",  "Coin",  "Bar",    "R.I.P."};

// What the caller should see for one stored string, decoded without the
// colour writer: "@Xbf" changes the attribute, every other byte is a cell.
std::vector<Cell> cellsOf(const char* text, uint8_t& attr) {
    auto hex = [](char c) { return c <= '9' ? c - '0' : c - 'A' + 10; };
    std::vector<Cell> cells;
    for (const char* p = text; *p != '\0';) {
        if (p[0] == '@' && p[1] == 'X') {
            attr = static_cast<uint8_t>(hex(p[2]) * 16 + hex(p[3]));
            p += 4;
        } else {
            cells.push_back(Cell{static_cast<uint8_t>(*p++), attr});
        }
    }
    return cells;
}

// The window and label opening of a reel, row by row, as seen on screen.
std::vector<std::vector<Cell>> shown(const TestHost& host, int reel) {
    std::vector<std::vector<Cell>> rows;
    for (int y = 9; y <= 14; ++y) {
        std::vector<Cell> row;
        for (int x = reelPictureColumn(reel); x < reelPictureColumn(reel) + 15; ++x)
            row.push_back(host.screen.at(x, y));
        rows.push_back(row);
    }
    std::vector<Cell> label;
    for (int x = reelLabelColumn(reel); x < reelLabelColumn(reel) + 7; ++x)
        label.push_back(host.screen.at(x, 16));
    rows.push_back(label);
    return rows;
}

// The same, worked out from the stored strings. Rows run on in one colour
// from the row before, as the writer's output does on the terminal.
std::vector<std::vector<Cell>> expected(int symbol) {
    std::vector<std::vector<Cell>> rows;
    uint8_t attr = 0x07;
    for (int k = 0; k < 6; ++k) rows.push_back(cellsOf(kReelPictures[symbol][k], attr));
    rows.push_back(cellsOf(kReelLabels[symbol], attr));
    return rows;
}

// Every picture and label as the game's design gives them, block
// characters as their Unicode look-alikes (this file is UTF-8): a copy
// independent of the stored table, so a changed art byte or colour shows
// even at the same length.
const struct {
    int16_t symbol;
    const char* rows[7];  // screen rows 9 to 14, then the label
} kDesignPictures[] = {
    {kApple,
     {"@X6E       @X68╔       @X0F", "@X6E    @X62▄@X25  @X2A·  @X62▄    @X0F",
      "@X6E   @X22  @X2A· · ·  @X6E   @X0F", "@X6E   @X22 @X2A·  ·  · @X6E   @X0F",
      "@X6E   @X62▀@X25 @X2A· · · @X62▀   @X0F", "@X6E     @X62▀▀▀▀▀     @X0F", "@X7F Apple "}},
    {kBanana,
     {"@X77           @X70┌   @X0F", "@X77         @X7E▄██▄  @X0F", "@X77       @X7E▄████▀  @X0F",
      "@X77     @X7E▄████▀    @X0F", "@X77  @X7E▄█████▀      @X0F", "@X77   @X7E▀▀▀         @X0F",
      "@X7FBanana "}},
    {kMelon,
     {"@X19               @X0F", "@X19               @X0F",
      "@X19  @X12█@X14█@X4C·@X14█@X4C·@X14█@X4C·@X14█@X4C·@X14█@X12█  @X0F",
      "@X19   @X12▀@X24▀@X4C · · @X24▀@X12▀   @X0F", "@X19     @X12▀▀▀▀▀     @X0F",
      "@X19               @X0F", "@X7F Melon "}},
    {kCherry,
     {"@X22███████@X26▄@X22███████@X0F", "@X22██████@X26▄▀▄@X22██████@X0F",
      "@X22███@X24▄▄@X26▄▀@X22█@X26▀▄@X22█████@X0F", "@X22██@X24████@X22███@X26▀@X24▄▄@X22███@X0F",
      "@X22██ @X24▀▀ @X22██ @X24████@X22██@X0F", "@X22████████  @X24▀▀ @X22██@X0F", "@X7FCherry "}},
    {kIce,
     {"@X57      ▄▄▄      @X0F", "@X57    ▄@X7F· · ·@X57▄    @X0F",
      "@X57    @X56▀@X6F     @X56▀    @X0F", "@X57     @X56▀@X06███@X56▀     @X0F",
      "@X57      @X56▀@X06█@X56▀      @X0F", "@X57       @X56▀       @X0F", "@X7F  Ice  "}},
    {kJewelry,
     {"@X18 @X1E▄  ▄  ▄  ▄  ▄ @X0F",
      "@X18 @X0E█@X1E  @X0E█@X1E▄ @X0E█@X1E ▄@X0E█@X1E  @X0E█@X18 @X0F",
      "@X18 @X0E█@X1E▄  ▀▀@X0E█@X1E▀▀  ▄@X0E█@X18 @X0F",
      "@X18  @X1E▀@X0E█@X1E▄▄▄@X0E█@X1E▄▄▄@X0E█@X1E▀  @X0F", "@X18       @X0E█@X1E       @X0F",
      "@X18     @X1E▀▀▀▀▀     @X0F", "@X7FJewelry"}},
    {kDice,
     {"@X3F               @X0F", "@X3F   @X30╔═══════╗   @X0F", "@X3F   @X30║ ■   ■ ║   @X0F",
      "@X3F   @X30║ ■   ■ ║   @X0F", "@X3F   @X30╚═══════╝   @X0F", "@X3F               @X0F",
      "@X7F Dice  "}},
    {kBell,
     {"@X07       ┌─      @X0F", "     @X0E▄███▄     @X0F", "    @X0E███████    @X0F",
      "   @X0E▐███████▌   @X0F", "   @X0E▀▀@X7E▀@X0E▀▀▀▀▀▀   @X0F", "    @X07▀▀         @X0F",
      "@X7F Bell  "}},
    {kSeven,
     {"@X77    @X75▄▄▄▄▄▄▄    @X0F", "@X77    @X75▀     █    @X0F", "@X77         @X75█     @X0F",
      "@X77        @X75█      @X0F", "@X77       @X75█       @X0F", "@X77       @X75▀       @X0F",
      "@X7F Seven "}},
    {kCoin,
     {"@X77               @X0F", "@X77    @X7E▄@X4E█@X0E█▀██@X7E▄    @X0F",
      "@X77   @X0E██ ▄ ▄▄██@X77   @X0F", "@X77   @X0E██▄▄ ▄ ██@X77   @X0F",
      "@X77   @X7E▀@X0E█▄▄ ▄▄█@X7E▀   @X0F", "@X77     @X7E▀▀▀▀▀     @X0F", "@X7F Coin  "}},
    {kBar,
     {"@X0F▄▄▄   ▄▄▄   ▄▄ ", "@X0F█  █ █   █ █  █", "@X0F█▄▄▀ █▄▄▄█ █▄▄▀", "@X0F█  █ █   █ █  █",
      "@X0F█  █ █   █ █  █", "@X0F▀▀▀  ▀   ▀ ▀  ▀", "@X7F  Bar  "}},
    {kRip,
     {"@X4F       ▄       @X0F", "@X4F    ▄▄▄█▄▄▄    @X0F", "@X4F       █       @X0F",
      "@X4F       █       @X0F", "@X4F       ▀       @X0F", "@X4F     R.I.P.    @X0F",
      "@X7F R.I.P."}},
};

// A design row's cells: "@Xbf" sets the attribute, a look-alike is its CP437
// character, any other byte a cell of its own.
std::vector<Cell> designCells(std::string_view text, uint8_t& attr) {
    static const struct {
        std::string_view utf8;
        uint8_t cp437;
    } lookAlikes[] = {{"\u2588", 0xDB}, {"\u2584", 0xDC}, {"\u2580", 0xDF}, {"\u258C", 0xDD},
                      {"\u2590", 0xDE}, {"\u00B7", 0xFA}, {"\u25A0", 0xFE}, {"\u2500", 0xC4},
                      {"\u250C", 0xDA}, {"\u2550", 0xCD}, {"\u2551", 0xBA}, {"\u2554", 0xC9},
                      {"\u2557", 0xBB}, {"\u255A", 0xC8}, {"\u255D", 0xBC}};
    std::vector<Cell> cells;
    for (std::size_t i = 0; i < text.size();) {
        if (text.compare(i, 2, "@X") == 0) {
            attr = static_cast<uint8_t>(std::stoi(std::string(text.substr(i + 2, 2)), nullptr, 16));
            i += 4;
            continue;
        }
        uint8_t ch = static_cast<uint8_t>(text[i]);
        std::size_t length = 1;
        for (const auto& l : lookAlikes) {
            if (text.compare(i, l.utf8.size(), l.utf8) == 0) {
                ch = l.cp437;
                length = l.utf8.size();
            }
        }
        cells.push_back(Cell{ch, attr});
        i += length;
    }
    return cells;
}

// Marks rows 8 to 17 so that any cell drawn, or left over, shows.
void fillWithSentinel(TestHost& host) {
    host.screen.setColour(0x5A);
    for (int y = 8; y <= 17; ++y) {
        host.screen.gotoXY(1, y);
        for (int x = 1; x < 80; ++x) host.screen.put('x');
    }
}

TEST(ReelArt, StoredByteCounts) {
    // Bytes of each stored string, colour codes included: rows 9 to 14, label.
    const size_t bytes[kSymbolCount + 1][7] = {
        {},
        {27, 39, 35, 35, 39, 27, 11},  // Apple
        {27, 27, 27, 27, 27, 27, 11},  // Banana
        {23, 23, 67, 43, 27, 23, 11},  // Melon
        {31, 31, 43, 43, 39, 31, 11},  // Cherry
        {23, 31, 35, 35, 35, 27, 11},  // Ice
        {27, 63, 47, 51, 31, 27, 11},  // Jewelry
        {23, 27, 27, 27, 27, 23, 11},  // Dice
        {23, 23, 23, 23, 31, 23, 11},  // Bell
        {27, 27, 27, 27, 27, 27, 11},  // Seven
        {23, 39, 31, 31, 35, 27, 11},  // Coin
        {19, 19, 19, 19, 19, 19, 11},  // Bar
        {23, 23, 23, 23, 23, 23, 11},  // R.I.P.
    };
    for (int s = 1; s <= kSymbolCount; ++s) {
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(std::strlen(kReelPictures[s][k]), bytes[s][k])
                << kNames[s] << " row " << 9 + k;
        EXPECT_EQ(std::strlen(kReelLabels[s]), bytes[s][6]) << kNames[s] << " label";
    }
}

TEST(ReelArt, EveryPictureIs15CellsAndEveryLabel7InWhiteOnGrey) {
    for (int s = 1; s <= kSymbolCount; ++s) {
        auto rows = expected(s);
        for (int k = 0; k < 6; ++k) EXPECT_EQ(rows[k].size(), 15u) << kNames[s] << " row " << 9 + k;
        ASSERT_EQ(rows[6].size(), 7u) << kNames[s];
        std::string label;
        for (const Cell& c : rows[6]) {
            EXPECT_EQ(c.attr, 0x7F) << kNames[s];
            label.push_back(static_cast<char>(c.ch));
        }
        std::string name = kNames[s];
        EXPECT_NE(label.find(name), std::string::npos) << label;
    }
}

TEST(ReelArt, PicturesAndLabelsLookAsDesigned) {
    ASSERT_EQ(std::size(kDesignPictures), static_cast<std::size_t>(kSymbolCount));
    for (const auto& design : kDesignPictures) {
        EXPECT_EQ(design.symbol, &design - kDesignPictures + 1) << "one row per symbol, in order";
        TestHost host;
        drawReel(host, 2, design.symbol);
        std::vector<std::vector<Cell>> want;
        uint8_t attr = 0x07;
        for (const char* row : design.rows) want.push_back(designCells(row, attr));
        EXPECT_EQ(shown(host, 2), want) << kNames[design.symbol];
    }
}

TEST(Reels, EverySymbolOverEveryOtherInEveryWindow) {
    for (int reel = 1; reel <= 3; ++reel) {
        for (int old = 1; old <= kSymbolCount; ++old) {
            for (int symbol = 1; symbol <= kSymbolCount; ++symbol) {
                TestHost host;
                fillWithSentinel(host);
                drawReel(host, reel, static_cast<int16_t>(old));
                drawReel(host, reel, static_cast<int16_t>(symbol));
                ASSERT_EQ(shown(host, reel), expected(symbol))
                    << kNames[symbol] << " over " << kNames[old] << " in reel " << reel;
                // Nothing beside the areas: the window edges and row 15 keep the sentinel.
                for (int y = 9; y <= 16; ++y) {
                    EXPECT_EQ(host.screen.at(reelPictureColumn(reel) - 1, y).ch, 'x');
                    EXPECT_EQ(host.screen.at(reelPictureColumn(reel) + 15, y).ch, 'x');
                }
                EXPECT_EQ(host.screen.text(15, 1, 79), std::string(79, 'x'));
                EXPECT_EQ(host.screen.at(reelLabelColumn(reel) - 1, 16).ch, 'x');
                EXPECT_EQ(host.screen.at(reelLabelColumn(reel) + 7, 16).ch, 'x');
                // The writer leaves white on grey and the cursor after the label.
                EXPECT_EQ(host.screen.colour(), 0x7F);
                EXPECT_EQ(host.screen.cursorX(), reelLabelColumn(reel) + 7);
                EXPECT_EQ(host.screen.cursorY(), 16);
            }
        }
    }
}

TEST(Reels, BellsUncolouredBlanksShowBlack) {
    TestHost host;
    fillWithSentinel(host);
    drawReel(host, 2, kBell);
    const int x = reelPictureColumn(2);
    // Rows 10 to 14 open with blanks before any colour code: 5, 4, 3, 3, 4 of them.
    const int leading[] = {5, 4, 3, 3, 4};
    for (int k = 0; k < 5; ++k) {
        for (int i = 0; i < leading[k]; ++i) {
            const Cell& c = host.screen.at(x + i, 10 + k);
            EXPECT_EQ(c, (Cell{' ', 0x0F})) << "row " << 10 + k << " cell " << i;
        }
    }
}

TEST(Reels, SpinStoresWhatItDraws) {
    TestHost host;
    Module m(host);
    // rand() values and the symbols they give: value % 12 + 1.
    host.randValues = {0, 11, 12 * 1000 + 7, 23, -5};
    spinReel(m, 2);
    EXPECT_EQ(m.reelSymbols[2], kApple);
    EXPECT_EQ(shown(host, 2), expected(kApple));
    spinReel(m, 1);
    EXPECT_EQ(m.reelSymbols[1], kRip);
    spinReel(m, 3);
    EXPECT_EQ(m.reelSymbols[3], kBell);
    EXPECT_EQ(m.reelSymbols[1], kRip);
    EXPECT_EQ(m.reelSymbols[2], kApple);
    EXPECT_EQ(shown(host, 1), expected(kRip));
    EXPECT_EQ(shown(host, 2), expected(kApple));
    EXPECT_EQ(shown(host, 3), expected(kBell));

    spinReel(m, 3);
    EXPECT_EQ(m.reelSymbols[3], kRip);
    EXPECT_EQ(shown(host, 3), expected(kRip));
    spinReel(m, 3);  // a negative rand() still lands on a symbol
    EXPECT_GE(m.reelSymbols[3], 1);
    EXPECT_LE(m.reelSymbols[3], kSymbolCount);
    EXPECT_EQ(shown(host, 3), expected(m.reelSymbols[3]));
}

TEST(Reels, SpinningTwiceRedrawsTheSameSymbol) {
    TestHost host;
    Module m(host);
    host.randValues = {8, 8 + 12};
    spinReel(m, 1);
    const size_t firstCalls = host.calls.size();
    spinReel(m, 1);
    EXPECT_EQ(m.reelSymbols[1], kSeven);
    std::vector<std::string> first(host.calls.begin(), host.calls.begin() + firstCalls);
    std::vector<std::string> second(host.calls.begin() + firstCalls, host.calls.end());
    EXPECT_EQ(first, second);
}

}  // namespace
}  // namespace zorvane
