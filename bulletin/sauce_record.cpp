// SAUCE 00: character fields padded with blanks, numbers little-endian,
// the font name padded with NULs.
#include "bulletin/sauce_record.h"

#include <cstdint>

namespace zorvane::door {

namespace {

void appendPadded(std::string& out, std::string_view text, std::size_t width, char pad = ' ') {
    text = text.substr(0, width);
    for (char ch : text) out.push_back(static_cast<unsigned char>(ch) < 0x20 ? '?' : ch);
    out.append(width - text.size(), pad);
}

void appendLittleEndian(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

std::string sauceTrailer(const SauceFields& fields) {
    std::string out = "\x1A";
    out += "SAUCE00";
    appendPadded(out, fields.title, 35);
    appendPadded(out, fields.author, 20);
    appendPadded(out, "", 20);  // group
    appendPadded(out, fields.date, 8);
    appendLittleEndian(out, static_cast<uint32_t>(fields.fileSize), 4);
    out.push_back(1);  // DataType: Character
    out.push_back(1);  // FileType: ANSi
    appendLittleEndian(out, static_cast<uint32_t>(fields.columns), 2);
    appendLittleEndian(out, static_cast<uint32_t>(fields.lines), 2);
    appendLittleEndian(out, 0, 2);  // TInfo3
    appendLittleEndian(out, 0, 2);  // TInfo4
    out.push_back(0);               // no comment lines
    out.push_back(0);               // ANSiFlags: blink as blink, no font width asked for
    appendPadded(out, "IBM VGA", 22, '\0');
    return out;
}

}  // namespace zorvane::door
