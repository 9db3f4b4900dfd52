// Text from the shared files, made safe to print.
#include "sysop/sysop_text.h"

#include <cstdio>

#include "line/encoding.h"

namespace zorvane::door {

namespace {

bool isControl(unsigned char byte) {
    return byte < 0x20 || byte == 0x7F;
}

}  // namespace

std::string shownText(std::string_view cp437, std::size_t width) {
    std::string out;
    for (char ch : cp437) {
        const auto byte = static_cast<unsigned char>(ch);
        if (isControl(byte))
            out += '?';
        else if (byte < 0x80)
            out += ch;
        else
            out += cp437ToUtf8(byte);
    }
    if (cp437.size() < width) out.append(width - cp437.size(), ' ');
    return out;
}

std::string jsonString(std::string_view cp437) {
    std::string out = "\"";
    for (char ch : cp437) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += ch;
        } else if (isControl(byte)) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else if (byte < 0x80) {
            out += ch;
        } else {
            out += cp437ToUtf8(byte);
        }
    }
    return out + "\"";
}

}  // namespace zorvane::door
