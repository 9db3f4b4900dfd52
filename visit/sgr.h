// PC text attributes as ANSI SGR sequences, sent as differences from what
// the terminal already has.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zorvane::door {

// PC colour 0-7 (black, blue, green, cyan, red, magenta, brown, grey) as its
// ANSI colour number.
int ansiColour(int pc);

// Appends the SGR that takes the terminal from attribute `from` (nullopt:
// unknown) to `to`; nothing when they are equal. Only the parts that change
// are sent; when bright or blink must turn off, SGR 0 and the rest rebuilt,
// which is the only form DOS ANSI.SYS understands. After SGR 0 the terminal
// is taken to show grey on black, as every BBS terminal does.
void appendSgr(std::optional<uint8_t> from, uint8_t to, std::string& out);

}  // namespace zorvane::door
