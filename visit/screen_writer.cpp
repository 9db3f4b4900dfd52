// Screen diffing for the caller's terminal. The terminal's row wrap is never
// relied on: after column 80 the next cell is positioned explicitly, so
// terminals that wrap at once (SyncTERM, ANSI.SYS) and those that defer the
// wrap (xterm) show the same screen. The cell at column 80 of row 24 is only
// ever painted by ESC [ K, never written, so no terminal scrolls: the model
// itself scrolls when that cell is written, which leaves it blank. Only
// sequences DOS ANSI.SYS knows go out: CUP, CUF, ED 2, EL and SGR.
#include "visit/screen_writer.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "visit/sgr.h"

namespace zorvane::door {

namespace {

constexpr uint8_t kBackground = 0x70;
constexpr uint8_t kClearedAttr = 0x07;
// Blanks a tail must have before ESC [ K (3 bytes) beats writing them.
constexpr int kEraseWorth = 3;
// Cells a clear must save beyond those it costs, to pay for itself.
constexpr int kClearWorth = 8;

bool isBlank(uint8_t ch) {
    return ch == ' ' || ch == 0x00;
}

// A blank looks the same whatever its foreground, bright or blink.
bool looksSame(const Cell& shown, const Cell& wanted) {
    if (isBlank(shown.ch) && isBlank(wanted.ch))
        return (shown.attr & kBackground) == (wanted.attr & kBackground);
    return shown == wanted;
}

bool isBlackBlank(const Cell& cell) {
    return isBlank(cell.ch) && !(cell.attr & kBackground);
}

// ESC [ y ; x H, leaving out what defaults to 1. Both are 1 to 80.
std::string_view cursorPosition(int x, int y, std::array<char, 8>& buffer) {
    std::size_t n = 0;
    auto number = [&](int v) {
        if (v >= 10) buffer[n++] = static_cast<char>('0' + v / 10 % 10);
        buffer[n++] = static_cast<char>('0' + v % 10);
    };
    buffer[n++] = '\x1b';
    buffer[n++] = '[';
    if (x != 1 || y != 1) number(y);
    if (x != 1) {
        buffer[n++] = ';';
        number(x);
    }
    buffer[n++] = 'H';
    return std::string_view(buffer.data(), n);
}

// ESC [ n C, n from 1 to 79.
std::string_view cursorForward(int n, std::array<char, 8>& buffer) {
    std::size_t k = 0;
    buffer[k++] = '\x1b';
    buffer[k++] = '[';
    if (n >= 10) buffer[k++] = static_cast<char>('0' + n / 10 % 10);
    if (n != 1) buffer[k++] = static_cast<char>('0' + n % 10);
    buffer[k++] = 'C';
    return std::string_view(buffer.data(), k);
}

}  // namespace

ScreenWriter::ScreenWriter(Encoding encoding, bool ansi) : encoding_(encoding), ansi_(ansi) {}

void ScreenWriter::put(uint8_t ch) {
    if (!ansi_) {
        model_.put(ch);
        switch (ch) {
            case '\n':
                plain_ += "\r\n";
                break;
            case '\r':
                plain_ += '\r';
                break;
            case '\f':
                plain_ += '\f';
                break;
            default:
                appendCell(ch, encoding_, plain_);
                break;
        }
        return;
    }
    if (ch == '\f') {
        model_.put(ch);
        cleared_ = true;
        scrolls_ = 0;
        return;
    }
    int before = model_.scrolls();
    model_.put(ch);
    scrolls_ += model_.scrolls() - before;
}

void ScreenWriter::setColour(uint8_t attr) {
    if (ansi_) model_.setColour(attr);
}

void ScreenWriter::gotoXY(int x, int y) {
    if (ansi_) model_.gotoXY(x, y);
}

void ScreenWriter::clearToEol() {
    if (ansi_) model_.clearToEol();
}

void ScreenWriter::invalidate() {
    contentsKnown_ = false;
    cursorKnown_ = false;
    attr_.reset();
}

std::string ScreenWriter::release() {
    std::string out = render();
    if (!ansi_ || !attr_) return out;
    out += "\x1b[0m";
    attr_.reset();
    return out;
}

std::string ScreenWriter::render() {
    if (!ansi_) return std::exchange(plain_, {});
    std::string out;
    if (!contentsKnown_ || (cleared_ && clearPays())) {
        clearTerminal(out);
    } else if (scrolls_ > 0 && scrolls_ < kRows) {
        // Moving the old rows up with the model keeps them from being
        // redrawn; past a screenful of scrolls nothing old is left.
        scrollTerminal(scrolls_, out);
    }
    cleared_ = false;
    scrolls_ = 0;
    for (int y = 1; y <= kRows; ++y) drawRow(y, out);
    moveTo(model_.cursorX(), model_.cursorY(), out);
    return out;
}

// A "\f" clears the terminal only when that beats drawing the difference:
// clearing saves the cells it makes right and costs the cells that were
// right and must be drawn again.
bool ScreenWriter::clearPays() const {
    int saved = 0, lost = 0;
    for (int y = 1; y <= kRows; ++y) {
        for (int x = 1; x <= kColumns; ++x) {
            const Cell& wanted = model_.at(x, y);
            bool same = looksSame(shadow_[y - 1][x - 1], wanted);
            bool black = isBlackBlank(wanted);
            if (!same && black) ++saved;
            if (same && !black) ++lost;
        }
    }
    return saved > lost + kClearWorth;
}

void ScreenWriter::clearTerminal(std::string& out) {
    // The cleared cells must match the model's: blanks on black.
    if (!attr_ || (*attr_ & kBackground)) {
        uint8_t black = attr_ ? static_cast<uint8_t>(*attr_ & ~kBackground) : kClearedAttr;
        appendSgr(attr_, black, out);
        attr_ = black;
    }
    // xterm does not home on 2J.
    out += "\x1b[2J\x1b[H";
    for (auto& row : shadow_) row.fill(Cell{' ', *attr_});
    contentsKnown_ = true;
    cursorKnown_ = true;
    cursorX_ = cursorY_ = 1;
}

void ScreenWriter::scrollTerminal(int lines, std::string& out) {
    // Terminals fill the new row with the current background, or with the
    // default one: with black both agree.
    if (!attr_ || (*attr_ & kBackground)) {
        uint8_t black = attr_ ? static_cast<uint8_t>(*attr_ & ~kBackground) : kClearedAttr;
        appendSgr(attr_, black, out);
        attr_ = black;
    }
    moveTo(1, kRows, out);
    for (int i = 0; i < lines; ++i) out += "\r\n";
    std::move(shadow_.begin() + lines, shadow_.end(), shadow_.begin());
    for (auto it = shadow_.end() - lines; it != shadow_.end(); ++it) it->fill(Cell{' ', *attr_});
}

void ScreenWriter::drawRow(int y, std::string& out) {
    // Where the row's closing run of blanks of one background begins.
    int tail = kColumns + 1;
    if (isBlank(model_.at(kColumns, y).ch)) {
        uint8_t background = model_.at(kColumns, y).attr & kBackground;
        tail = kColumns;
        while (tail > 1 && isBlank(model_.at(tail - 1, y).ch) &&
               (model_.at(tail - 1, y).attr & kBackground) == background)
            --tail;
    }
    for (int x = 1; x <= kColumns; ++x) {
        if (looksSame(shadow(x, y), model_.at(x, y))) continue;
        if (x >= tail) {
            int last = kColumns;
            while (looksSame(shadow(last, y), model_.at(last, y))) --last;
            if (last - x + 1 > kEraseWorth || (y == kRows && last == kColumns)) {
                eraseTail(x, y, out);
                return;
            }
        }
        drawCell(x, y, out);
    }
}

void ScreenWriter::drawCell(int x, int y, std::string& out) {
    const Cell& wanted = model_.at(x, y);
    moveTo(x, y, out);
    useAttribute(wanted, out);
    appendCell(wanted.ch, encoding_, out);
    shadow(x, y) = Cell{wanted.ch, *attr_};
    if (x == kColumns) {
        // Wrapped already, or waiting to wrap: position before the next cell.
        cursorKnown_ = false;
    } else {
        cursorX_ = x + 1;
    }
}

void ScreenWriter::eraseTail(int x, int y, std::string& out) {
    moveTo(x, y, out);
    useAttribute(model_.at(x, y), out);
    out += "\x1b[K";
    for (int c = x; c <= kColumns; ++c) shadow(c, y) = Cell{' ', *attr_};
}

// The cheapest way there: CR, CR LF, a move right, cells written again, or
// an absolute position (the only one when the cursor is not known).
void ScreenWriter::moveTo(int x, int y, std::string& out) {
    if (cursorKnown_ && cursorX_ == x && cursorY_ == y) return;
    std::array<char, 8> position, forward;
    std::string_view best = cursorPosition(x, y, position);
    std::string gap;
    if (cursorKnown_) {
        if (y == cursorY_ && x == 1) {
            best = "\r";
        } else if (y == cursorY_ + 1 && x == 1) {
            best = "\r\n";
        } else if (y == cursorY_ && x > cursorX_) {
            std::string_view right = cursorForward(x - cursorX_, forward);
            if (right.size() < best.size()) best = right;
            if (fillGap(x, gap) && gap.size() < best.size()) best = gap;
        }
    }
    out.append(best);
    cursorKnown_ = true;
    cursorX_ = x;
    cursorY_ = y;
}

// Moving right over cells the terminal already shows right: writing them
// again is cheaper than a cursor position when it needs no colour change.
bool ScreenWriter::fillGap(int x, std::string& out) {
    if (!attr_) return false;
    for (int c = cursorX_; c < x; ++c) {
        const Cell& wanted = model_.at(c, cursorY_);
        if (!looksSame(shadow(c, cursorY_), wanted)) return false;
        bool fits = isBlank(wanted.ch) ? (wanted.attr & kBackground) == (*attr_ & kBackground)
                                       : wanted.attr == *attr_;
        if (!fits) return false;
        appendCell(wanted.ch, encoding_, out);
    }
    return true;
}

void ScreenWriter::useAttribute(const Cell& wanted, std::string& out) {
    uint8_t attr = wanted.attr;
    if (isBlank(wanted.ch) && attr_) {
        if ((*attr_ & kBackground) == (attr & kBackground)) return;
        // Only the background shows on a blank: change just that.
        attr = static_cast<uint8_t>((*attr_ & ~kBackground) | (attr & kBackground));
    }
    appendSgr(attr_, attr, out);
    attr_ = attr;
}

}  // namespace zorvane::door
