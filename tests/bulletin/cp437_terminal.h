// A CP437 terminal for the tests, as a BBS caller's is: libvterm, with every
// byte from 0x80 up drawn as the PC draws it, reading a file up to its ^Z
// as BBS displays and art viewers do (the SAUCE record after it is never
// shown).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "line/encoding.h"
#include "tests/support/virtual_terminal.h"

namespace zorvane::testing {

inline std::unique_ptr<VirtualTerminal> cp437Terminal(std::string_view bytes,
                                                      bool stopAtEof = true) {
    if (stopAtEof) bytes = bytes.substr(0, bytes.find('\x1A'));
    std::string utf8;
    for (char ch : bytes) {
        const auto byte = static_cast<uint8_t>(ch);
        if (byte >= 0x80)
            utf8 += door::cp437ToUtf8(byte);
        else
            utf8 += ch;
    }
    auto terminal = std::make_unique<VirtualTerminal>(24, 80, true);
    terminal->feed(utf8);
    return terminal;
}

// What a cell shows, whatever way the colour was set: the default
// foreground is grey, the default background black, and a blank shows
// only its background.
inline std::string shownCell(const ScreenCell& cell) {
    const int fg = cell.fg < 0 ? 7 : cell.fg;
    const int bg = cell.bg < 0 ? 0 : cell.bg;
    if (cell.ch == " ") return " bg" + std::to_string(bg);
    return cell.ch + " fg" + std::to_string(fg) + (cell.bold ? " bold" : "") +
           (cell.blink ? " blink" : "") + " bg" + std::to_string(bg);
}

}  // namespace zorvane::testing
