// The libvterm wrapper every screen-reading test shares.
#include "tests/support/virtual_terminal.h"

#include <vterm.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace zorvane::testing {

namespace {

void appendUtf8(uint32_t cp, std::string& out) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

int colourIndex(const VTermColor& c, bool foreground) {
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
    if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
    return -2;  // an RGB colour: zorvane never sends one
}

}  // namespace

VirtualTerminal::VirtualTerminal(int rows, int cols, bool utf8) : rows_(rows), cols_(cols) {
    vt_ = vterm_new(rows, cols);
    vterm_set_utf8(vt_, utf8 ? 1 : 0);
    vterm_output_set_callback(vt_, &VirtualTerminal::onOutput, this);
    screen_ = vterm_obtain_screen(vt_);
    static const VTermScreenCallbacks callbacks = [] {
        VTermScreenCallbacks cb{};
        cb.bell = &VirtualTerminal::onBell;
        return cb;
    }();
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    vterm_screen_reset(screen_, 1);
}

VirtualTerminal::~VirtualTerminal() {
    vterm_free(vt_);
}

int VirtualTerminal::onBell(void* user) {
    ++static_cast<VirtualTerminal*>(user)->bells_;
    return 1;
}

void VirtualTerminal::feed(std::string_view bytes) {
    vterm_input_write(vt_, bytes.data(), bytes.size());
}

void VirtualTerminal::onOutput(const char* bytes, std::size_t len, void* user) {
    static_cast<VirtualTerminal*>(user)->replies_.append(bytes, len);
}

std::string VirtualTerminal::takeReplies() {
    return std::exchange(replies_, {});
}

void VirtualTerminal::resize(int rows, int cols) {
    rows_ = rows;
    cols_ = cols;
    vterm_set_size(vt_, rows, cols);
}

ScreenCell VirtualTerminal::cell(int x, int y) const {
    VTermScreenCell c{};
    vterm_screen_get_cell(screen_, VTermPos{y - 1, x - 1}, &c);
    ScreenCell out;
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i] != 0; ++i)
        appendUtf8(c.chars[i], out.ch);
    if (out.ch.empty()) out.ch.push_back(' ');
    out.fg = colourIndex(c.fg, true);
    out.bg = colourIndex(c.bg, false);
    out.bold = c.attrs.bold != 0;
    out.blink = c.attrs.blink != 0;
    return out;
}

std::string VirtualTerminal::cells(int x, int y, int count) const {
    std::string out;
    for (int i = 0; i < count; ++i) out += cell(x + i, y).ch;
    return out;
}

std::string VirtualTerminal::row(int y) const {
    return cells(1, y, cols_);
}

std::string VirtualTerminal::screenText() const {
    std::string out;
    for (int y = 1; y <= rows_; ++y) out += row(y) + "\n";
    return out;
}

std::optional<std::pair<int, int>> VirtualTerminal::find(std::string_view text) const {
    for (int y = 1; y <= rows_; ++y) {
        // Match cell by cell, so a column is a column whatever the bytes.
        std::vector<std::string> cells;
        for (int x = 1; x <= cols_; ++x) cells.push_back(cell(x, y).ch);
        for (int x = 0; x < cols_; ++x) {
            std::size_t at = 0;
            int cx = x;
            while (at < text.size() && cx < cols_ &&
                   text.compare(at, cells[cx].size(), cells[cx]) == 0) {
                at += cells[cx].size();
                ++cx;
            }
            if (at == text.size()) return std::make_pair(x + 1, y);
        }
    }
    return std::nullopt;
}

bool VirtualTerminal::shows(std::string_view text) const {
    for (int y = 1; y <= rows_; ++y)
        if (row(y).find(text) != std::string::npos) return true;
    return false;
}

std::pair<int, int> VirtualTerminal::cursor() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return {pos.col + 1, pos.row + 1};
}

}  // namespace zorvane::testing
