// The machine screen against its stored rows, cell by cell, and the facts
// the rows are meant to draw: labels, windows, menu bar, counters.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/game/machine_fixture.h"

namespace zorvane {
namespace {

using testing::attrsOf;
using testing::MachineFixture;

// The rows as the game's design gives them, block characters as their
// Unicode look-alikes (this file is UTF-8), so they are an independent copy.
const char* const kDesignRows[] = {
    "\n@X0F      ▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄@X08▄\n",
    "@X0F      █@X77 @X07██████@X7F @X07████@X77 @X07██@X77  @X07█████@X77  @X07███████@X77  "
    "@X07███@X77 @X07████████@X77  @X07████@X77 @X07██@X77   @X07████████@X08█\n",
    "@X0F      █@X77 "
    "@X07█@X78█@X08▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀@X7F█@X07██@X08█▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀@X7F█ "
    "@X07█@X08█\n",
    "@X0F      █@X7F @X07█@X78█@X0F                 @X7F█@X07██@X08█ @X07Coin Left :         "
    "Inserted :       @X7F█ @X07█@X08█\n",
    "@X0F      █@X7F  "
    "@X78█@X0F▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄@X7F█@X07██@X08█@X0F▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄@X7F█ "
    "@X07█@X08█\n",
    "@X0F      █@X7F   @X07██@X7F @X07████@X7F @X07████@X7F @X07██@X77  @X07██████@X7F "
    "@X07████@X7F @X07████@X7F @X07██@X77  @X07██████@X7F @X07██████@X7F  @X07████@X77     @X08█\n",
    "@X0F      █@X7F  "
    "@X78█@X08▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀@X7F█@X07██@X08█▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀@X7F█@X07██@X08█▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀@"
    "X7F█  @X08█\n",
    "@X0F      █@X7F  @X78█@X0F                 @X7F█  @X08█                 @X7F█  @X08█          "
    "       @X7F█  @X08█\n",
    "@X0F      █@X7F  @X78█@X0F                 @X7F█  @X08█                 @X7F█  @X08█          "
    "       @X7F█  @X08█\n",
    "@X0F      █@X7F  @X78█@X0F                 @X7F█  @X08█                 @X7F█  @X08█          "
    "       @X7F█  @X08█\n",
    "@X0F      █@X7F  @X78█@X0F                 @X7F█  @X08█                 @X7F█  @X08█          "
    "       @X7F█  @X08█\n",
    "@X0F      █@X77 @X07█@X78█@X0F                 @X7F█@X07██@X08█                 "
    "@X7F█@X07██@X08█                 @X7F█ @X07█@X08█\n",
    "@X0F      █@X77 @X07█@X78█@X0F                 @X7F█@X07██@X08█                 "
    "@X7F█@X07██@X08█                 @X7F█ @X07█@X08█\n",
    "@X0F      █@X77 "
    "@X07█@X78█@X0F▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄@X7F█@X07██@X08█@X0F▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄@X7F█@X07██@X08█@"
    "X0F▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄@X7F█ @X07█@X08█\n",
    "@X0F      █@X77 @X07██@X77 @X07██████████@X77  @X07████████@X77  @X07████@X77    @X07█@X77    "
    " @X07████@X77        @X07█@X77    @X07███@X77 @X07████@X08█\n",
    "@X0F      ▀@X08▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀\n",
    "\n────────────────────────────────────────────────────────────────────────────────",
    "@X0F           @X07P@X08lay      @X07I@X08nsert Coin      High @X07S@X08cores      "
    "@X07H@X08elp      @X07Q@X08uit\n",
    "────────────────────────────────────────────────────────────────────────────────",
};

// A tiny reading of the colour-code text: "@X" and two hex digits set the
// attribute, "\n" starts the next row, the five look-alikes are CP437
// characters, a write past column 80 goes on at the next row.
struct ExpectedScreen {
    Cell cells[24][80];
    int x = 1, y = 1;
    uint8_t attr = 0x07;

    void put(uint8_t ch) {
        if (ch == '\n') {
            x = 1;
            ++y;
            return;
        }
        cells[y - 1][x - 1] = Cell{ch, attr};
        if (++x > 80) {
            x = 1;
            ++y;
        }
    }
    void write(std::string_view text) {
        static const struct {
            const char* utf8;
            uint8_t cp437;
        } lookAlikes[] = {{"\u2588", 0xDB},
                          {"\u2584", 0xDC},
                          {"\u2580", 0xDF},
                          {"\u2500", 0xC4},
                          {"\u221E", 0xEC}};
        for (std::size_t i = 0; i < text.size();) {
            if (text.compare(i, 2, "@X") == 0) {
                attr = static_cast<uint8_t>(
                    std::stoi(std::string(text.substr(i + 2, 2)), nullptr, 16));
                i += 4;
                continue;
            }
            bool matched = false;
            for (const auto& l : lookAlikes) {
                std::string_view u(l.utf8);
                if (text.compare(i, u.size(), u) == 0) {
                    put(l.cp437);
                    i += u.size();
                    matched = true;
                    break;
                }
            }
            if (!matched) put(static_cast<uint8_t>(text[i++]));
        }
    }
};

TEST(MachineScreen, EveryCellMatchesTheDesignRowsAndCounters) {
    MachineFixture f;
    f.m.state.coinLeft = 1234;
    f.m.state.inserted = 7;
    drawMachineScreen(f.m);

    ExpectedScreen expected;
    for (const char* row : kDesignRows) expected.write(row);
    expected.x = 45, expected.y = 5, expected.attr = 0x0F;
    expected.write(" 1234");
    expected.x = 64, expected.y = 5;
    expected.write("    7");

    int mismatches = 0;
    for (int y = 1; y <= 24; ++y)
        for (int x = 1; x <= 80; ++x) {
            const Cell& want = expected.cells[y - 1][x - 1];
            const Cell& got = f.host.screen.at(x, y);
            if (want == got) continue;
            if (++mismatches <= 10)
                ADD_FAILURE() << "cell (" << x << "," << y << "): want " << int(want.ch) << "/"
                              << std::hex << int(want.attr) << ", got " << std::dec << int(got.ch)
                              << "/" << std::hex << int(got.attr);
        }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(f.host.screen.clears(), 1);
    EXPECT_EQ(f.host.screen.scrolls(), 0);
}

// What the rows are for, checked as places on the screen.
TEST(MachineScreen, LabelsWindowsAndMenuBarStandWhereTheGameNeedsThem) {
    MachineFixture f;
    drawMachineScreen(f.m);
    const ScreenModel& s = f.host.screen;
    struct Span {
        const char* what;
        int y, from;
        std::string text, attrs;
    } spans[] = {
        {"row 1 empty", 1, 1, std::string(80, ' '), std::string(80, '7')},
        {"left of cabinet", 9, 1, "      ", "FFFFFF"},
        {"coin label", 5, 33, "Coin Left :", "77777777777"},
        {"inserted label", 5, 53, "Inserted :", "7777777777"},
        {"display window", 5, 11, std::string(17, ' '), std::string(17, 'F')},
        {"left reel", 11, 11, std::string(17, ' '), std::string(17, 'F')},
        // Black inside: the blanks keep the dark grey the frame left.
        {"middle reel", 9, 32, std::string(17, ' '), std::string(17, '8')},
        {"right reel", 14, 53, std::string(17, ' '), std::string(17, '8')},
        {"row 18 empty", 18, 1, std::string(80, ' '), std::string(80, '7')},
        {"rule 19", 19, 1, std::string(80, '\xC4'), std::string(80, '8')},
        {"rule 21", 21, 1, std::string(80, '\xC4'), std::string(80, '8')},
        {"play", 20, 12, "Play", "7888"},
        {"insert coin", 20, 22, "Insert Coin", "78888888888"},
        {"high scores", 20, 39, "High Scores", "88888788888"},
        {"help", 20, 56, "Help", "7888"},
        {"quit", 20, 66, "Quit", "7888"},
    };
    for (const Span& span : spans) {
        int n = static_cast<int>(span.text.size());
        EXPECT_EQ(s.text(span.y, span.from, span.from + n - 1), span.text) << span.what;
        EXPECT_EQ(attrsOf(s, span.y, span.from, n), span.attrs) << span.what;
    }
    // The cabinet spans columns 7 to 73 on rows 2 to 17, nothing beyond.
    for (int y = 2; y <= 17; ++y) {
        EXPECT_NE(s.at(7, y).ch, ' ') << "row " << y;
        EXPECT_NE(s.at(73, y).ch, ' ') << "row " << y;
        EXPECT_EQ(s.text(y, 74, 80), std::string(7, ' ')) << "row " << y;
    }
}

TEST(MachineScreen, CountersFillFiveColumnsInWhite) {
    struct Case {
        int16_t coinLeft, inserted;
        const char *left, *in;
    } cases[] = {
        {0, 0, "    0", "    0"},
        {7, 10, "    7", "   10"},
        {32767, 100, "32767", "  100"},
        {-1234, 5, "-1234", "    5"},
    };
    for (const Case& c : cases) {
        MachineFixture f;
        drawMachineScreen(f.m);
        f.m.state.coinLeft = c.coinLeft;
        f.m.state.inserted = c.inserted;
        drawCounters(f.m);
        const ScreenModel& s = f.host.screen;
        EXPECT_EQ(s.text(5, 44, 50), std::string(" ") + c.left + " ") << c.coinLeft;
        EXPECT_EQ(s.text(5, 63, 69), std::string(" ") + c.in + " ") << c.inserted;
        EXPECT_EQ(attrsOf(s, 5, 45, 5), "FFFFF");
        EXPECT_EQ(attrsOf(s, 5, 64, 5), "FFFFF");
    }
}

}  // namespace
}  // namespace zorvane
