// The league files' line format, their entries and their check line.
#include "league/league_text.h"

#include <array>
#include <charconv>
#include <cstdio>

namespace zorvane {

namespace {

constexpr std::string_view kCheckKey = "Check: ";

// Splits text at the first tab: the part before it, and text moves past it.
std::string_view takeField(std::string_view& text) {
    std::size_t tab = text.find('\t');
    std::string_view field = text.substr(0, tab);
    text = tab == std::string_view::npos ? std::string_view() : text.substr(tab + 1);
    return field;
}

std::optional<int16_t> parseScore(std::string_view text) {
    int value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || text.empty() || text[0] == '+') return std::nullopt;
    if (value < -32768 || value > 32767) return std::nullopt;
    // One spelling per number, so a packet has one meaning.
    if (std::to_string(value) != text) return std::nullopt;
    return static_cast<int16_t>(value);
}

}  // namespace

bool isLeagueText(std::string_view text, std::size_t maxLength) {
    if (text.empty() || text.size() > maxLength) return false;
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return false;
    }
    return true;
}

std::string formatLeagueEntry(const LeagueEntry& entry) {
    return std::to_string(entry.score) + "\t" + formatFtnAddress(entry.origin) + "\t" + entry.bbs +
           "\t" + entry.name;
}

std::optional<LeagueEntry> parseLeagueEntry(std::string_view text) {
    std::string_view scoreText = takeField(text);
    std::string_view originText = takeField(text);
    std::string_view bbs = takeField(text);
    std::string_view name = text;
    std::optional<int16_t> score = parseScore(scoreText);
    std::optional<FtnAddress> origin = parseFtnAddress(originText);
    if (!score || !origin || !isLeagueText(bbs, kMaxBbsNameLength) ||
        !isLeagueText(name, kMaxCallerNameLength))
        return std::nullopt;
    return LeagueEntry{*score, *origin, std::string(bbs), std::string(name)};
}

std::optional<uint32_t> parseSequence(std::string_view text) {
    uint32_t value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || text.empty() || (text.size() > 1 && text[0] == '0'))
        return std::nullopt;
    return value;
}

uint32_t crc32(std::string_view bytes) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (char ch : bytes) crc = table[(crc ^ static_cast<unsigned char>(ch)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

std::string sealLeagueText(std::string body) {
    char check[32];
    std::snprintf(check, sizeof check, "%08X\n", static_cast<unsigned>(crc32(body)));
    return body + std::string(kCheckKey) + check;
}

std::optional<std::string_view> unsealLeagueText(std::string_view text) {
    // "Check: " and eight hex digits and the line feed.
    constexpr std::size_t kCheckLine = 7 + 8 + 1;
    if (text.size() < kCheckLine || text.back() != '\n') return std::nullopt;
    std::string_view body = text.substr(0, text.size() - kCheckLine);
    std::string_view check = text.substr(body.size());
    if (!body.empty() && body.back() != '\n') return std::nullopt;
    if (check.substr(0, kCheckKey.size()) != kCheckKey) return std::nullopt;
    char expected[16];
    std::snprintf(expected, sizeof expected, "%08X", static_cast<unsigned>(crc32(body)));
    if (check.substr(kCheckKey.size(), 8) != expected) return std::nullopt;
    return body;
}

std::optional<std::string_view> LeagueLines::line() {
    if (rest_.empty()) return std::nullopt;
    std::size_t end = rest_.find('\n');
    std::string_view line = rest_.substr(0, end);
    rest_ = end == std::string_view::npos ? std::string_view() : rest_.substr(end + 1);
    return line;
}

std::optional<std::string_view> LeagueLines::value(std::string_view key) {
    std::string_view saved = rest_;
    std::optional<std::string_view> next = line();
    if (next && next->size() > key.size() + 1 && next->substr(0, key.size()) == key &&
        (*next)[key.size()] == ':' && (*next)[key.size() + 1] == ' ')
        return next->substr(key.size() + 2);
    rest_ = saved;
    return std::nullopt;
}

}  // namespace zorvane
