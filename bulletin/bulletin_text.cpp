// The three spellings of a name.
#include "bulletin/bulletin_text.h"

#include <cstdint>
#include <cstdio>

#include "host/caller_name.h"
#include "line/encoding.h"

namespace zorvane::door {

namespace {

// The bytes a name may not show, by the one rule for callers' names: C0,
// DEL and the 8-bit controls 0x80-0x9F, as the High Scores screen has them.
bool isControl(uint8_t byte) {
    return isNameControl(byte);
}

// 0x80-0xFF in 7 bits: the letters' base letters, then the drawing
// characters by their look.
constexpr char kHighAscii[129] =
    "CueaaaaceeeiiiAA"  // 80
    "EaAooouuyOUcLYPf"  // 90
    "aiounNao?--??"
    "!<>"                // A0
    "###||||++||+++++"   // B0
    "++++-+||++--|-+-"   // C0
    "--+++++++++#####"   // D0
    "aBGpSsmtFTOd8fen"   // E0
    "=+><||/=o..vn2# ";  // F0
static_assert(sizeof kHighAscii == 129, "one character for each of 0x80-0xFF");

}  // namespace

std::string asciiText(std::string_view cp437) {
    std::string out;
    for (char ch : cp437) {
        const auto byte = static_cast<uint8_t>(ch);
        if (isControl(byte))
            out += '?';
        else if (byte < 0x80)
            out += ch;
        else
            out += kHighAscii[byte - 0x80];
    }
    return out;
}

std::string unicodeText(std::string_view cp437) {
    std::string out;
    for (char ch : cp437) {
        const auto byte = static_cast<uint8_t>(ch);
        if (isControl(byte))
            out += '?';
        else
            out += cp437ToUtf8(byte);
    }
    return out;
}

std::string htmlEscaped(std::string_view utf8) {
    std::string out;
    for (char ch : utf8) {
        switch (ch) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += ch;
        }
    }
    return out;
}

std::string jsonQuoted(std::string_view utf8) {
    std::string out = "\"";
    for (char ch : utf8) {
        const auto byte = static_cast<uint8_t>(ch);
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += ch;
        } else if (byte < 0x20 || ch == '<' || ch == '>' || ch == '&') {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

}  // namespace zorvane::door
