// Cleaning a caller's name.
#include "host/caller_name.h"

namespace zorvane {

namespace {

std::string_view trimBlanks(std::string_view s) {
    const std::size_t first = s.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// The length of the well-formed UTF-8 character at the start of s (2 to 4
// bytes: no overlong form, no surrogate, nothing past U+10FFFF); 0 when
// there is none.
std::size_t utf8Length(std::string_view s) {
    const auto at = [&s](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = at(0);
    std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                         : lead >= 0xE0 && lead <= 0xEF ? 3
                         : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                        : 0;
    if (length == 0 || s.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i)
        if ((at(i) & 0xC0) != 0x80) return 0;
    if ((lead == 0xE0 && at(1) < 0xA0) || (lead == 0xED && at(1) > 0x9F) ||
        (lead == 0xF0 && at(1) < 0x90) || (lead == 0xF4 && at(1) > 0x8F))
        return 0;
    return length;
}

// Whether s is UTF-8 with at least one character past ASCII.
bool isUtf8Text(std::string_view s) {
    bool wide = false;
    for (std::size_t i = 0; i < s.size();) {
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t length = utf8Length(s.substr(i));
        if (length == 0) return false;
        wide = true;
        i += length;
    }
    return wide;
}

}  // namespace

bool isEightBitControl(unsigned char byte) {
    return byte >= 0x80 && byte <= 0x9F;
}

bool isNameControl(unsigned char byte) {
    return byte < 0x20 || byte == 0x7F || isEightBitControl(byte);
}

std::string cleanName(std::string_view raw, std::size_t maxLength) {
    const bool utf8 = isUtf8Text(raw);
    std::string name;
    for (std::size_t i = 0; i < raw.size();) {
        const auto byte = static_cast<unsigned char>(raw[i]);
        if (const std::size_t length = utf8 && byte >= 0x80 ? utf8Length(raw.substr(i)) : 0) {
            // U+0080-U+009F is C2 80 to C2 9F.
            if (!(byte == 0xC2 && isEightBitControl(static_cast<unsigned char>(raw[i + 1]))))
                name.append(raw.substr(i, length));
            i += length;
            continue;
        }
        if (byte == '\t')
            name += ' ';
        else if (!isNameControl(byte))
            name += raw[i];
        ++i;
    }
    std::string_view kept = trimBlanks(name);
    if (kept.size() > maxLength) {
        std::size_t cut = maxLength;
        // Not inside a UTF-8 character: back to its lead byte.
        if (utf8)
            while (cut > 0 && (static_cast<unsigned char>(kept[cut]) & 0xC0) == 0x80) --cut;
        kept = kept.substr(0, cut);
    }
    return std::string(trimBlanks(kept));
}

}  // namespace zorvane
