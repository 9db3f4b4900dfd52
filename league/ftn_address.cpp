// Reading and writing FidoNet-style addresses.
#include "league/ftn_address.h"

namespace zorvane {

namespace {

// Reads digits from text at pos up to the next non-digit; false when there
// are none, too many, or the number is 65536 or more.
bool readPart(std::string_view text, std::size_t& pos, int& out) {
    std::size_t start = pos;
    long value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < 5) {
        value = value * 10 + (text[pos] - '0');
        ++pos;
    }
    if (pos == start || value > 65535) return false;
    if (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') return false;
    out = static_cast<int>(value);
    return true;
}

bool expect(std::string_view text, std::size_t& pos, char c) {
    if (pos >= text.size() || text[pos] != c) return false;
    ++pos;
    return true;
}

}  // namespace

std::optional<FtnAddress> parseFtnAddress(std::string_view text) {
    FtnAddress a;
    std::size_t pos = 0;
    if (!readPart(text, pos, a.zone) || !expect(text, pos, ':') || !readPart(text, pos, a.net) ||
        !expect(text, pos, '/') || !readPart(text, pos, a.node))
        return std::nullopt;
    if (pos < text.size() && (!expect(text, pos, '.') || !readPart(text, pos, a.point)))
        return std::nullopt;
    if (pos != text.size() || a.zone == 0) return std::nullopt;
    return a;
}

std::string formatFtnAddress(const FtnAddress& a) {
    std::string text =
        std::to_string(a.zone) + ":" + std::to_string(a.net) + "/" + std::to_string(a.node);
    if (a.point != 0) text += "." + std::to_string(a.point);
    return text;
}

}  // namespace zorvane
