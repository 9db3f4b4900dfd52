// The title sequence: the field, the frames lit in turn, the logo, the
// credit and the prompt.
#include "game/title.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "tests/support/test_host.h"

namespace zorvane {
namespace {

using testing::TestHost;

// clang-format off
const std::string kCycle =
    "Apple\xFA" "Banana\xFA" "Melon\xFA" "Cherry\xFA" "Jewelry\xFA" "Dice\xFA" "Bell\xFA"
    "Seven\xFA" "Coin\xFA" "Bar\xFA" "RIP\xFA";
// clang-format on

std::string cycleFrom(int start, int length) {
    std::string out;
    for (int i = 0; i < length; ++i) out.push_back(kCycle[(start + i) % kCycle.size()]);
    return out;
}

// The sequence run to its end, as a fresh visit sees it after the clear.
struct TitleTest : ::testing::Test {
    void SetUp() override {
        host.keys("q\x1b\r");
        showTitleSequence(host);
    }
    // Where the logo starts in the call record.
    size_t firstLogoCall() const {
        return std::find(host.calls.begin(), host.calls.end(), "gotoXY 10,7") - host.calls.begin();
    }
    TestHost host;
};

TEST_F(TitleTest, FieldRowsStartWhereTheyShould) {
    const int starts[] = {0, 16, 32, 48, 1, 17, 33, 49, 2, 18, 33, 49, 2};
    for (int row = 4; row <= 16; ++row) {
        const int start = starts[row - 4];
        // Beside the logo on rows 7 to 14 only columns 1-9 and 73-79 are field.
        if (row >= 7 && row <= 14) {
            EXPECT_EQ(host.screen.text(row, 1, 9), cycleFrom(start, 9)) << "row " << row;
            EXPECT_EQ(host.screen.text(row, 73, 79), cycleFrom(start + 72, 7)) << "row " << row;
        } else {
            EXPECT_EQ(host.screen.text(row, 1, 79), cycleFrom(start, 79)) << "row " << row;
        }
        EXPECT_EQ(host.screen.at(1, row).attr, 0x08) << "row " << row;
        EXPECT_EQ(host.screen.at(80, row).ch, ' ') << "row " << row;
    }
    // Rows 4 to 13 read on from one another; 14 to 16 repeat 10 to 12.
    for (int i = 1; i < 10; ++i) EXPECT_EQ(starts[i], (starts[i - 1] + 79) % 63) << i;
    EXPECT_EQ(host.screen.text(4, 1, 6), "Apple\xFA");
    for (int i = 10; i < 13; ++i) EXPECT_EQ(starts[i], starts[i - 4]) << i;
}

TEST_F(TitleTest, FramesAreLitFromTheTopLeft) {
    for (int top : {1, 17}) {
        for (int x = 1; x <= 78; ++x) EXPECT_EQ(host.screen.at(x, top), (Cell{0xDC, 0x0F})) << x;
        EXPECT_EQ(host.screen.at(79, top), (Cell{0xDC, 0x07}));
        EXPECT_EQ(host.screen.at(1, top + 1), (Cell{0xDB, 0x0F}));
        EXPECT_EQ(host.screen.at(79, top + 1), (Cell{0xDB, 0x08}));
        EXPECT_EQ(host.screen.at(1, top + 2), (Cell{0xDF, 0x07}));
        for (int x = 2; x <= 79; ++x)
            EXPECT_EQ(host.screen.at(x, top + 2), (Cell{0xDF, 0x08})) << x;
        for (int y = top; y <= top + 2; ++y) EXPECT_EQ(host.screen.at(80, y).ch, ' ');
    }
}

// The strip inside a frame: blanks, the text, blanks; the text's first
// letters (and, with a year, the year and its blank) lit.
void expectStrip(const TestHost& host, int row, int margin, int width, uint8_t lit, uint8_t rest) {
    SCOPED_TRACE("row " + std::to_string(row));
    const int first = 2 + margin, last = first + width - 1;
    for (int x = 2; x < first; ++x) EXPECT_EQ(host.screen.at(x, row), (Cell{' ', 0x7F})) << x;
    for (int x = last + 1; x <= 78; ++x) EXPECT_EQ(host.screen.at(x, row), (Cell{' ', rest})) << x;
    EXPECT_NE(host.screen.at(first, row).ch, ' ');
    EXPECT_NE(host.screen.at(last, row).ch, ' ');
    bool wordStart = true, inYear = false;
    for (int x = first; x <= last; ++x) {
        const Cell& c = host.screen.at(x, row);
        if (c.ch == ' ') {
            EXPECT_EQ(c.attr, inYear ? lit : rest) << x;
            wordStart = true;
            inYear = false;
            continue;
        }
        if (std::isdigit(c.ch)) inYear = true;
        const bool isLit = inYear || (wordStart && std::isalpha(c.ch));
        EXPECT_EQ(c.attr, isLit ? lit : rest) << x << " '" << c.ch << "'";
        if (std::isalpha(c.ch)) wordStart = false;
    }
}

TEST_F(TitleTest, CreditAndAuthorship) {
    expectStrip(host, 2, 20, 37, 0x79, 0x71);
    expectStrip(host, 18, 22, 33, 0x7F, 0x78);
    EXPECT_NE(host.screen.text(2).find("Tarnhollowen Productions"), std::string::npos);
    const std::string notice = host.screen.text(18);
    EXPECT_NE(notice.find("Tarnhollowen"), std::string::npos);
    EXPECT_NE(notice.find("2026 "), std::string::npos);
}

TEST_F(TitleTest, LogoFrameAndLetters) {
    auto cell = [&](int boxRow, int boxColumn) {
        return host.screen.at(9 + boxColumn, 6 + boxRow);
    };
    for (int r = 1; r <= 8; ++r) {
        EXPECT_EQ(cell(r, 1), (Cell{0xDB, 0x03})) << r;
        EXPECT_EQ(cell(r, 63), (Cell{0xDB, 0x03})) << r;
    }
    for (int c = 2; c <= 62; ++c) {
        if (c < 8 || c > 13) {
            EXPECT_EQ(cell(1, c), (Cell{0xDF, 0x03})) << c;
        }
        EXPECT_EQ(cell(7, c).ch, ' ') << c;
        EXPECT_EQ(cell(8, c), (Cell{0xDC, 0x03})) << c;
    }
    // The gap in the top edge shows the Z's top and nothing of the frame.
    int zTop = 0;
    for (int c = 8; c <= 13; ++c) {
        EXPECT_NE(cell(1, c).ch, 0xDF) << c;
        if (cell(1, c).ch != ' ') {
            ++zTop;
            EXPECT_EQ(cell(1, c).attr, 0x0B) << c;
        }
    }
    EXPECT_GT(zTop, 0);

    const std::string glyphs = "\xDB\xDF\xDC\xDD\xDE";
    for (int r = 2; r <= 6; ++r) {
        for (int c = 2; c <= 62; ++c) {
            const Cell& x = cell(r, c);
            if (x.ch == ' ') continue;
            SCOPED_TRACE("box row " + std::to_string(r) + " column " + std::to_string(c));
            EXPECT_NE(glyphs.find(static_cast<char>(x.ch)), std::string::npos);
            // Letters are 7 wide with a blank between, from column 5.
            ASSERT_GE(c, 5);
            ASSERT_LE(c, 59);
            EXPECT_NE((c - 5) % 8, 7);
            const bool z = c <= 11;
            EXPECT_EQ(x.attr, z ? 0x0B : 0x03);
            if (!z) {
                EXPECT_GE(r, 3);  // only the Z reaches above box row 3
            }
        }
    }
    // Every letter has ink on each of its rows.
    for (int letter = 0; letter < 7; ++letter) {
        for (int r = letter == 0 ? 2 : 3; r <= 6; ++r) {
            bool ink = false;
            for (int c = 5 + 8 * letter; c < 12 + 8 * letter; ++c) ink |= cell(r, c).ch != ' ';
            EXPECT_TRUE(ink) << "letter " << letter << " box row " << r;
        }
    }
}

TEST_F(TitleTest, PausesBeforeTheLogo) {
    EXPECT_EQ(host.clockMs, 250u);
    const size_t logo = firstLogoCall();
    ASSERT_LT(logo, host.calls.size());
    const auto pause =
        std::find(host.calls.begin(), host.calls.end(), "int 15 ax=8300 bx=0000 cx=0000 dx=00FA");
    ASSERT_NE(pause, host.calls.end());
    EXPECT_LT(pause - host.calls.begin(), static_cast<long>(logo));
    // The whole page is out before the pause: nothing but the wait between.
    EXPECT_EQ(std::count_if(pause + 1, host.calls.begin() + logo,
                            [](const std::string& c) { return c.rfind("int 15", 0) != 0; }),
              0);
    EXPECT_EQ(std::count_if(host.calls.begin(), pause,
                            [](const std::string& c) { return c.rfind("gotoXY", 0) == 0; }),
              0);
}

TEST_F(TitleTest, PromptOnRow21AfterAnEmptyRow20) {
    EXPECT_EQ(host.screen.text(20), std::string(80, ' '));
    EXPECT_EQ(host.screen.text(21, 28, 52), "Press [ENTER] to continue");
    EXPECT_EQ(host.screen.at(1, 21).attr, 0x00);
    EXPECT_EQ(host.callsStartingWith("waitKeyFrom").size(), 1u);
    EXPECT_EQ(host.calls.back(), "putChar 0D");
    EXPECT_EQ(host.screen.scrolls(), 0);
}

}  // namespace
}  // namespace zorvane
