// The text both league files are written in: one "Key: value" record a
// line, each ending in a line feed, and a last line "Check: XXXXXXXX" with
// the CRC-32 of everything before it. The check finds damage (a cut-off
// transfer, a flipped bit, a slip of a hand edit); anyone can recompute it,
// so it proves nothing about who wrote the file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "league/ftn_address.h"

namespace zorvane {

inline constexpr std::size_t kMaxLeagueNameLength = 40;
inline constexpr std::size_t kMaxBbsNameLength = 40;
inline constexpr std::size_t kMaxCallerNameLength = 49;  // as in ZORVANE.SCO
inline constexpr std::size_t kLeaguePlaces = 10;

// One score of the league: who, on which system, how many coins.
struct LeagueEntry {
    int16_t score = 0;
    FtnAddress origin;
    std::string bbs;
    std::string name;
    bool operator==(const LeagueEntry&) const = default;
};

// 1 to maxLength bytes, none of them a control byte (below 0x20, or 0x7F):
// such a text fits on one line, in one field, and on one screen row.
bool isLeagueText(std::string_view text, std::size_t maxLength);

// "score<TAB>origin<TAB>bbs<TAB>name"; the parse rejects anything else.
std::string formatLeagueEntry(const LeagueEntry& entry);
std::optional<LeagueEntry> parseLeagueEntry(std::string_view text);

// Decimal, no sign, no leading zero, 0 to 4294967295.
std::optional<uint32_t> parseSequence(std::string_view text);

uint32_t crc32(std::string_view bytes);
// Appends the check line to body, which ends in a line feed.
std::string sealLeagueText(std::string body);
// The body, when text ends in a check line that matches it.
std::optional<std::string_view> unsealLeagueText(std::string_view text);

// Reads the lines of a body in order, one expected key at a time.
class LeagueLines {
  public:
    explicit LeagueLines(std::string_view body) : rest_(body) {}
    // The next line whole, without its line feed; nullopt at the end.
    std::optional<std::string_view> line();
    // The value of the next line when it is "key: value"; the line is used
    // up only then.
    std::optional<std::string_view> value(std::string_view key);
    bool atEnd() const { return rest_.empty(); }

  private:
    std::string_view rest_;
};

}  // namespace zorvane
