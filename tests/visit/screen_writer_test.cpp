// The screen writer: only the changes a cell needs, nothing for a screen
// that looks the same, blank tails, scrolling, redraws and plain mode.
#include "visit/screen_writer.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/support/virtual_terminal.h"
#include "visit/sgr.h"

namespace zorvane::door {
namespace {

constexpr int kColumns = ScreenModel::kColumns;
constexpr int kRows = ScreenModel::kRows;

// Terminals take UTF-8 here; CP437 output differs only in bytes >= 0x80, so
// it is widened through the picture table first.
std::string asUtf8(const std::string& bytes, Encoding encoding) {
    if (encoding == Encoding::Utf8) return bytes;
    std::string out;
    for (char c : bytes) {
        auto ch = static_cast<uint8_t>(c);
        if (ch < 0x80)
            out.push_back(c);
        else
            out.append(cp437ToUtf8(ch));
    }
    return out;
}

bool isBlank(uint8_t ch) {
    return ch == ' ' || ch == 0;
}

// What a terminal should draw for a non-blank cell: in CP437 mode the bytes
// a terminal would act on go as '?'.
std::string shownAs(uint8_t ch, Encoding encoding) {
    if (encoding == Encoding::Cp437 && (ch < 0x20 || ch == 0x7F)) return "?";
    return std::string(cp437ToUtf8(ch));
}

// libvterm: a deferred-wrap terminal like xterm, written by others.
class Vterm {
  public:
    void feed(const std::string& bytes) { terminal_.feed(bytes); }

    // Compares every cell with the model: the character, and the colours,
    // bright and blink where they show (a blank shows only its background).
    void expectShows(const ScreenModel& model, Encoding encoding) {
        int mismatches = 0;
        for (int y = 1; y <= kRows; ++y) {
            for (int x = 1; x <= kColumns; ++x) {
                const testing::ScreenCell cell = terminal_.cell(x, y);
                const Cell& want = model.at(x, y);
                // The terminal's own colours are the PC's grey on black.
                int fg = cell.fg < 0 ? 7 : cell.fg;
                int bg = cell.bg < 0 ? 0 : cell.bg;
                bool same = bg == ansiColour(want.attr >> 4);
                if (isBlank(want.ch)) {
                    same = same && cell.ch == " ";
                } else {
                    same = same && cell.ch == shownAs(want.ch, encoding) &&
                           fg == ansiColour(want.attr & 7) &&
                           cell.bold == ((want.attr & 0x08) != 0) &&
                           cell.blink == ((want.attr & 0x80) != 0);
                }
                if (!same && ++mismatches <= 5) {
                    ADD_FAILURE() << "cell " << x << "," << y << ": model " << int(want.ch) << "/"
                                  << std::hex << int(want.attr) << std::dec << ", terminal '"
                                  << cell.ch << "' fg " << fg << " bg " << bg << " bold "
                                  << cell.bold << " blink " << cell.blink;
                }
            }
        }
        EXPECT_EQ(terminal_.cursor(), std::make_pair(model.cursorX(), model.cursorY()));
    }

  private:
    testing::VirtualTerminal terminal_{kRows, kColumns};
};

// A terminal that wraps the moment column 80 is written, as SyncTERM and
// ANSI.SYS do; just enough of one to see where characters land.
class WrapAtOnceTerminal {
  public:
    WrapAtOnceTerminal() { erase(1, 1, kColumns * kRows); }

    void feed(const std::string& utf8) {
        for (std::size_t i = 0; i < utf8.size();) {
            auto b = static_cast<uint8_t>(utf8[i]);
            if (b == 0x1B) {
                std::size_t end = utf8.find_first_of(
                    "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
                    "abcdefghijklmnopqrstuvwxyz{|}~",
                    i + 2);
                csi(utf8.substr(i + 2, end - i - 2), utf8[end]);
                i = end + 1;
            } else if (b == '\r') {
                x_ = 1, ++i;
            } else if (b == '\n') {
                lineFeed(), ++i;
            } else {
                std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : 3;
                chars_[y_ - 1][x_ - 1] = decode(utf8.substr(i, n));
                i += n;
                if (++x_ > kColumns) {
                    if (y_ == kRows) ++scrollsByWrap;
                    x_ = 1, lineFeed();
                }
            }
        }
    }
    void expectShows(const ScreenModel& model, Encoding encoding) {
        int mismatches = 0;
        for (int y = 1; y <= kRows; ++y)
            for (int x = 1; x <= kColumns; ++x) {
                uint8_t ch = model.at(x, y).ch;
                uint32_t want = isBlank(ch) ? ' ' : decode(shownAs(ch, encoding));
                if (chars_[y - 1][x - 1] != want && ++mismatches <= 5)
                    ADD_FAILURE() << "wrap-at-once terminal, cell " << x << "," << y;
            }
        EXPECT_EQ(scrollsByWrap, 0) << "the last cell of row 24 was written";
        EXPECT_LE(scrolls, model.scrolls());
    }
    int scrolls = 0;
    int scrollsByWrap = 0;

  private:
    static uint32_t decode(const std::string& s) {
        auto b = [&](std::size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(s[i])); };
        if (s.size() == 1) return b(0);
        if (s.size() == 2) return (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
        return (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
    }
    void csi(const std::string& params, char final) {
        std::vector<int> p;
        for (std::size_t i = 0; i <= params.size();) {
            std::size_t semi = params.find(';', i);
            if (semi == std::string::npos) semi = params.size();
            p.push_back(semi > i ? std::stoi(params.substr(i, semi - i)) : 0);
            i = semi + 1;
        }
        if (final == 'H') {
            y_ = std::max(1, p[0]);
            x_ = p.size() > 1 ? std::max(1, p[1]) : 1;
        } else if (final == 'C') {
            x_ = std::min(kColumns, x_ + std::max(1, p[0]));
        } else if (final == 'J') {
            erase(1, 1, kColumns * kRows);
        } else if (final == 'K') {
            erase(x_, y_, kColumns - x_ + 1);
        }
    }
    void erase(int x, int y, int count) {
        for (int i = 0; i < count; ++i)
            chars_[y - 1 + (x - 1 + i) / kColumns][(x - 1 + i) % kColumns] = ' ';
    }
    void lineFeed() {
        if (y_ < kRows) {
            ++y_;
            return;
        }
        std::move(chars_.begin() + 1, chars_.end(), chars_.begin());
        chars_.back().fill(' ');
        ++scrolls;
    }
    std::array<std::array<uint32_t, kColumns>, kRows> chars_;
    int x_ = 1, y_ = 1;
};

// Every ESC starts a whole CSI sequence (parameters, a final letter), and no
// other control byte but CR and LF goes out.
void expectOnlyOwnControls(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        auto b = static_cast<uint8_t>(bytes[i]);
        if (b == 0x1B) {
            ASSERT_LT(i + 1, bytes.size()) << "ESC at the end";
            ASSERT_EQ(bytes[i + 1], '[') << "ESC not starting a CSI at " << i;
            std::size_t j = i + 2;
            while (j < bytes.size() && (std::isdigit(static_cast<unsigned char>(bytes[j])) ||
                                        bytes[j] == ';' || bytes[j] == '?'))
                ++j;
            ASSERT_LT(j, bytes.size()) << "CSI without a final byte at " << i;
            ASSERT_TRUE(std::string_view("CHJKm").find(bytes[j]) != std::string_view::npos)
                << "unexpected CSI final " << bytes[j] << " at " << i;
            i = j;
        } else {
            ASSERT_FALSE((b < 0x20 && b != '\r' && b != '\n') || b == 0x7F)
                << "raw control byte " << int(b) << " at " << i;
        }
    }
}

void print(ScreenWriter& w, std::string_view text) {
    for (char c : text) w.put(static_cast<uint8_t>(c));
}

using Step = std::function<void(ScreenWriter&)>;
struct Script {
    const char* name;
    std::vector<Step> steps;  // the screen is rendered and checked after each
};

const std::string kFullRow(kColumns, 'x');

std::string allBytes() {
    std::string s;
    for (int ch = 1; ch < 256; ++ch)
        if (ch != '\n' && ch != '\r' && ch != '\f') s.push_back(static_cast<char>(ch));
    return s;
}

const Script kScripts[] = {
    {"plain text", {[](ScreenWriter& w) { print(w, "Hello\nworld"); }}},
    {"colours on and off",
     {[](ScreenWriter& w) {
          w.setColour(0x1E), print(w, "yellow on blue ");
          w.setColour(0x07), print(w, "grey ");
          w.setColour(0x4C), print(w, "red on red");
      },
      [](ScreenWriter& w) { w.gotoXY(1, 1), w.setColour(0x07), print(w, "grey again    "); }}},
    {"bold and blink turning off", {[](ScreenWriter& w) {
         w.setColour(0x8F), print(w, "BLINK");
         w.setColour(0x0F), print(w, "bold");
         w.setColour(0x87), print(w, "blink");
         w.setColour(0x07), print(w, "plain");
         w.setColour(0x70), print(w, "inverse");
         w.setColour(0x02), print(w, "green");
     }}},
    {"full row then more text",
     {[](ScreenWriter& w) { w.setColour(0x0A), print(w, kFullRow + "next"); },
      [](ScreenWriter& w) { w.gotoXY(75, 3), print(w, "0123456789"); }}},
    {"newline after a full row", {[](ScreenWriter& w) { print(w, kFullRow + "\nafter"); }}},
    {"full row 24 scrolls like the model",
     {[](ScreenWriter& w) { print(w, "top\n"); },
      [](ScreenWriter& w) { w.gotoXY(1, 24), w.setColour(0x1F), print(w, kFullRow + "z"); }}},
    {"a short blank tail at the end of row 24",
     {[](ScreenWriter& w) { w.gotoXY(1, 24), print(w, std::string(79, 'q')); },
      [](ScreenWriter& w) { w.gotoXY(78, 24), w.setColour(0x10), w.clearToEol(); }}},
    {"newline on row 24 scrolls",
     {[](ScreenWriter& w) {
          for (int i = 1; i <= 24; ++i) print(w, "line " + std::to_string(i) + "\n");
      },
      [](ScreenWriter& w) { print(w, "bottom\n\n"); }}},
    {"clear",
     {[](ScreenWriter& w) { w.setColour(0x4F), print(w, "before the clear"); },
      [](ScreenWriter& w) { print(w, "\f"), print(w, "after"); }}},
    {"clear in a coloured background",
     {[](ScreenWriter& w) { w.setColour(0x17), print(w, std::string(200, 'b') + "\f"); }}},
    {"clear to end of line in a coloured background",
     {[](ScreenWriter& w) { print(w, kFullRow + kFullRow); },
      [](ScreenWriter& w) {
          w.gotoXY(10, 1), w.setColour(0x30), w.clearToEol();
          w.gotoXY(1, 2), w.setColour(0x00), w.clearToEol();
      },
      [](ScreenWriter& w) { w.gotoXY(20, 1), w.setColour(0x50), w.clearToEol(); }}},
    {"wiping every row bottom up, the way the menu does",
     {[](ScreenWriter& w) { w.setColour(0x1F), print(w, std::string(24 * 80 - 1, '#')); },
      [](ScreenWriter& w) {
          w.setColour(0x00);
          for (int y = 24; y >= 1; --y) w.gotoXY(1, y), w.clearToEol();
          w.gotoXY(1, 3);
      }}},
    {"gotoXY, clamped", {[](ScreenWriter& w) {
         w.gotoXY(45, 5), w.setColour(0x0F), print(w, "   12");
         w.gotoXY(64, 5), print(w, "  340");
         w.gotoXY(0, 0), print(w, "A");
         w.gotoXY(99, 99), print(w, "Z");
         w.gotoXY(47, 5), print(w, "9");
     }}},
    {"every byte, controls shown harmlessly",
     {[](ScreenWriter& w) { w.setColour(0x0E), print(w, allBytes()); },
      [](ScreenWriter& w) { w.gotoXY(1, 1), print(w, "\x1b[2J\x1b[31m\x07\x08\x1b"); }}},
    {"a few cells changed on a busy screen",
     {[](ScreenWriter& w) {
          for (int y = 1; y <= 20; ++y)
              w.gotoXY(1, y), w.setColour(static_cast<uint8_t>(y * 7)),
                  print(w, std::string(60, static_cast<char>('A' + y)));
      },
      [](ScreenWriter& w) {
          w.gotoXY(5, 3), w.setColour(0x0F), print(w, "ab");
          w.gotoXY(9, 3), print(w, "c");
          w.gotoXY(1, 1);
      }}},
};

class ScreenWriterScripts : public ::testing::TestWithParam<Encoding> {};

TEST_P(ScreenWriterScripts, TerminalsShowTheModel) {
    for (const Script& script : kScripts) {
        SCOPED_TRACE(script.name);
        ScreenWriter writer(GetParam(), true);
        Vterm xterm;
        WrapAtOnceTerminal syncterm;
        for (std::size_t i = 0; i < script.steps.size(); ++i) {
            SCOPED_TRACE(::testing::Message() << "after step " << i + 1);
            script.steps[i](writer);
            std::string bytes = writer.render();
            expectOnlyOwnControls(bytes);
            xterm.feed(asUtf8(bytes, GetParam()));
            syncterm.feed(asUtf8(bytes, GetParam()));
            xterm.expectShows(writer.model(), GetParam());
            syncterm.expectShows(writer.model(), GetParam());
            EXPECT_EQ(writer.render(), "") << "a second render without changes";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothEncodings, ScreenWriterScripts,
                         ::testing::Values(Encoding::Cp437, Encoding::Utf8), [](const auto& info) {
                             return info.param == Encoding::Cp437 ? "Cp437" : "Utf8";
                         });

std::vector<std::string> sgrSequences(const std::string& bytes) {
    std::vector<std::string> found;
    for (std::size_t i = bytes.find('\x1b'); i != std::string::npos;
         i = bytes.find('\x1b', i + 1)) {
        std::size_t end = bytes.find_first_of("CHJKm", i);
        if (end != std::string::npos && bytes[end] == 'm')
            found.push_back(bytes.substr(i, end - i + 1));
    }
    return found;
}

// Long runs of mixed operations, rendered at random moments: the shadow must
// never drift from what the terminals show.
TEST_P(ScreenWriterScripts, RandomOperationsStayInStep) {
    std::mt19937 random(20261222);
    auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    ScreenWriter writer(GetParam(), true);
    Vterm xterm;
    WrapAtOnceTerminal syncterm;
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(::testing::Message() << "round " << round);
        for (int op = below(40); op > 0; --op) {
            switch (below(10)) {
                case 0:
                    writer.setColour(static_cast<uint8_t>(below(256)));
                    break;
                case 1:
                    writer.gotoXY(below(84) - 1, below(28) - 1);
                    break;
                case 2:
                    writer.clearToEol();
                    break;
                case 3:
                    writer.put(below(8) == 0 ? '\n' : '\r');
                    break;
                case 4:
                    if (below(20) == 0) writer.put('\f');
                    break;
                default:
                    writer.put(static_cast<uint8_t>(below(8) == 0 ? below(256) : 'a' + below(26)));
            }
        }
        std::string bytes = writer.render();
        expectOnlyOwnControls(bytes);
        xterm.feed(asUtf8(bytes, GetParam()));
        syncterm.feed(asUtf8(bytes, GetParam()));
        xterm.expectShows(writer.model(), GetParam());
        syncterm.expectShows(writer.model(), GetParam());
        if (::testing::Test::HasFailure()) return;
    }
}

TEST(ScreenWriter, SendsOnlyTheAttributeChangesACellNeeds) {
    struct Case {
        const char* name;
        uint8_t before, after;
        std::vector<std::string> sgr;
    };
    const Case cases[] = {
        {"same attribute", 0x0F, 0x0F, {}},
        {"bright on", 0x07, 0x0F, {"\x1b[1m"}},
        {"bright off resets", 0x0F, 0x07, {"\x1b[0m"}},
        {"blink off resets and rebuilds", 0x8E, 0x0E, {"\x1b[0;1;33m"}},
        {"bright off keeps the background", 0x1F, 0x17, {"\x1b[0;44m"}},
        {"background only", 0x07, 0x47, {"\x1b[41m"}},
        {"foreground only", 0x4E, 0x4C, {"\x1b[31m"}},
        {"blink on", 0x07, 0x87, {"\x1b[5m"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenWriter writer(Encoding::Cp437, true);
        writer.setColour(c.before), print(writer, "x");
        writer.render();
        writer.setColour(c.after), print(writer, "y");
        EXPECT_EQ(sgrSequences(writer.render()), c.sgr);
    }
}

TEST(ScreenWriter, SendsNothingWhenTheScreenLooksTheSame) {
    ScreenWriter writer(Encoding::Utf8, true);
    writer.setColour(0x1E), print(writer, "Credit   "), writer.gotoXY(1, 2);
    ASSERT_NE(writer.render(), "");
    writer.setColour(0x4F);
    EXPECT_EQ(writer.render(), "") << "a colour alone shows nothing";
    writer.gotoXY(1, 1), writer.setColour(0x1E), print(writer, "Credit"), writer.gotoXY(1, 2);
    EXPECT_EQ(writer.render(), "") << "the same text again";
    writer.gotoXY(7, 1), writer.setColour(0x9A), print(writer, "   "), writer.gotoXY(1, 2);
    EXPECT_EQ(writer.render(), "") << "blanks differing only in foreground and blink";
    print(writer, "\f"), writer.setColour(0x1E), print(writer, "Credit   "), writer.gotoXY(1, 2);
    EXPECT_EQ(writer.render(), "") << "a clear and the same screen drawn again";
}

TEST(ScreenWriter, ErasesABlankTailInItsBackground) {
    ScreenWriter writer(Encoding::Cp437, true);
    print(writer, kFullRow);
    writer.render();
    writer.gotoXY(5, 1), writer.setColour(0x30), writer.clearToEol(), writer.gotoXY(1, 1);
    std::string bytes = writer.render();
    EXPECT_NE(bytes.find("\x1b[46m\x1b[K"), std::string::npos) << bytes;
    EXPECT_LE(bytes.size(), 16u) << "76 blanks written one by one";
}

TEST(ScreenWriter, ScrollsTheTerminalWithTheModel) {
    ScreenWriter writer(Encoding::Utf8, true);
    Vterm xterm;
    for (int y = 1; y <= 24; ++y)
        writer.gotoXY(1, y), writer.setColour(static_cast<uint8_t>(y)), print(writer, kFullRow);
    xterm.feed(writer.render());
    print(writer, "\n");  // past row 24, where the last full row left the cursor
    std::string bytes = writer.render();
    xterm.feed(bytes);
    xterm.expectShows(writer.model(), Encoding::Utf8);
    EXPECT_LT(bytes.size(), 100u) << "23 rows drawn again instead of moved";
}

TEST(ScreenWriter, RedrawsEverythingOnceInvalidated) {
    for (Encoding encoding : {Encoding::Cp437, Encoding::Utf8}) {
        ScreenWriter writer(encoding, true);
        Vterm xterm;
        writer.setColour(0x1F), print(writer, "\xDB\xDB Reels \xC4\xC4"), writer.gotoXY(30, 12);
        writer.setColour(0x8C), print(writer, "JACKPOT"), writer.gotoXY(1, 24);
        xterm.feed(asUtf8(writer.render(), encoding));
        xterm.feed("\x1b[0;42m\x1b[2J\x1b[5;5Hline noise\x1b[1;1H");
        writer.invalidate();
        xterm.feed(asUtf8(writer.render(), encoding));
        xterm.expectShows(writer.model(), encoding);
    }
}

TEST(ScreenWriter, PlainModeSendsTextOnly) {
    struct Case {
        Encoding encoding;
        std::string expected;
    };
    const Case cases[] = {
        {Encoding::Cp437,
         "A?B\xDB\r\n\x0C"
         "C\rD"},
        {Encoding::Utf8,
         "A\xE2\x86\x90"
         "B\xE2\x96\x88\r\n\x0C"
         "C\rD"},
    };
    for (const Case& c : cases) {
        ScreenWriter writer(c.encoding, false);
        writer.setColour(0x1F), print(writer,
                                      "A\x1b"
                                      "B\xDB\n");
        writer.gotoXY(10, 10), writer.clearToEol(), print(writer, "\fC\rD");
        EXPECT_EQ(writer.render(), c.expected);
        EXPECT_EQ(writer.render(), "");
    }
}

}  // namespace
}  // namespace zorvane::door
