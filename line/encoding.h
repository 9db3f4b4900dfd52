// How one CP437 character cell goes down the line: as the byte itself for
// BBS terminals, or as its UTF-8 look-alike for everything else.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zorvane::door {

enum class Encoding { Cp437, Utf8 };

// The UTF-8 form of the picture a PC screen shows for ch: the glyphs of the
// first two rows for 0x01-0x1F, a house for 0x7F, a blank for 0x00 and a
// no-break space for 0xFF.
std::string_view cp437ToUtf8(uint8_t ch);

// Appends the bytes that show ch as one cell. Never a C0 byte or DEL: in
// CP437 mode 0x00 goes as a blank (a PC shows it blank) and 0x01-0x1F and
// 0x7F as '?', because BBS terminals act on some of them (ESC, CR, LF, BS,
// BEL, FF) instead of drawing them.
void appendCell(uint8_t ch, Encoding encoding, std::string& out);

}  // namespace zorvane::door
