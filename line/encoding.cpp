// The CP437 picture table and the one-cell encoder.
#include "line/encoding.h"

#include <array>

namespace zorvane::door {

namespace {

// 0x00-0x1F as a PC screen draws them (0x00 is blank).
constexpr std::array<std::string_view, 32> kLow = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼",
};

// 0x80-0xFF.
constexpr std::array<std::string_view, 128> kHigh = {
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", "\u00A0",
};

// Printable ASCII maps to itself; slices of this give one-byte views.
constexpr char kAscii[] =
    " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
    "abcdefghijklmnopqrstuvwxyz{|}~";

}  // namespace

std::string_view cp437ToUtf8(uint8_t ch) {
    if (ch < 0x20) return kLow[ch];
    if (ch == 0x7F) return "⌂";
    if (ch >= 0x80) return kHigh[ch - 0x80];
    return std::string_view(&kAscii[ch - 0x20], 1);
}

void appendCell(uint8_t ch, Encoding encoding, std::string& out) {
    if (encoding == Encoding::Utf8) {
        out.append(cp437ToUtf8(ch));
        return;
    }
    if (ch == 0x00) {
        out.push_back(' ');
    } else if (ch < 0x20 || ch == 0x7F) {
        out.push_back('?');
    } else {
        out.push_back(static_cast<char>(ch));
    }
}

}  // namespace zorvane::door
