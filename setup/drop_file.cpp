// The drop-file parsers, one per format. Lines are read whole and
// cut afterwards, so one over-long line cannot shift the ones after it.
#include "setup/drop_file.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "host/caller_name.h"

namespace zorvane::door {

namespace {

using Lines = std::vector<std::string_view>;

// CR LF or LF line ends; a last line without one still counts.
Lines splitLines(std::string_view content) {
    Lines lines;
    while (!content.empty()) {
        const std::size_t end = content.find('\n');
        lines.push_back(content.substr(0, end));
        if (end == std::string_view::npos) break;
        content.remove_prefix(end + 1);
    }
    return lines;
}

// Blanks, the CR of CR LF and the Ctrl-Z that ends DOS text files.
std::string_view trim(std::string_view s) {
    constexpr std::string_view kJunk = " \t\r\x1a";
    const std::size_t first = s.find_first_not_of(kJunk);
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(kJunk) - first + 1);
}

// Line n counted from 1, trimmed; empty when the file stops before it.
std::string_view line(const Lines& lines, std::size_t n) {
    return n <= lines.size() ? trim(lines[n - 1]) : std::string_view{};
}

std::optional<int> toInt(std::string_view s) {
    int value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc{} || end != s.data() + s.size() || s.empty()) return std::nullopt;
    return value;
}

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return lower(x) == lower(y); });
}

// "Word" alone or followed by a blank, in any case: a BBS's name and version.
bool startsWithWord(std::string_view text, std::string_view word) {
    return text.size() >= word.size() && equalsIgnoringCase(text.substr(0, word.size()), word) &&
           (text.size() == word.size() || text[word.size()] == ' ');
}

// "COMn:"; the colon is optional in DORINFO's "COMn", and WWIV leaves it out
// of DOOR.SYS too.
bool isComPort(std::string_view s, bool colonRequired) {
    if (s.size() < 4 || !equalsIgnoringCase(s.substr(0, 3), "com")) return false;
    s.remove_prefix(3);
    if (!s.empty() && s.back() == ':')
        s.remove_suffix(1);
    else if (colonRequired)
        return false;
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool fail(std::string& error, std::string message) {
    error = std::move(message);
    return false;
}

std::nullopt_t refuse(std::string& error, std::string message) {
    error = std::move(message);
    return std::nullopt;
}

// When the file gives only one name, it serves as both.
bool finishNames(DropFile& drop, std::string& error) {
    if (drop.realName.empty()) drop.realName = drop.alias;
    if (drop.alias.empty()) drop.alias = drop.realName;
    return !drop.realName.empty() || fail(error, "not a " + drop.format + " file: no caller name");
}

std::optional<int> minutes(std::optional<int> value) {
    if (value && *value < 0) return 0;
    return value;
}

}  // namespace

std::optional<DropFile> parseDoor32Sys(std::string_view content, std::string& error) {
    const Lines lines = splitLines(content);
    DropFile drop;
    drop.format = "DOOR32.SYS";
    const std::string refused = "not a DOOR32.SYS file: ";
    if (lines.size() < 6) return refuse(error, refused + "too few lines to hold the caller's name");

    // The lines of numbers are what tells this file apart: garbage in any
    // of them means it is something else, not a caller with default values.
    struct Number {
        std::size_t line;
        const char* what;
        std::optional<int>* into;
        bool required;
    };
    std::optional<int> emulation, node, timeLeft;
    const Number numbers[] = {
        {1, "comm type", &drop.commType, true},
        {2, "comm handle", &drop.commHandle, true},
        {9, "time left", &timeLeft, false},
        {10, "emulation", &emulation, false},
        {11, "node", &node, false},
    };
    for (const Number& n : numbers) {
        const std::string_view text = line(lines, n.line);
        if (text.empty() && !n.required) continue;
        *n.into = toInt(text);
        if (!*n.into)
            return refuse(error, refused + "line " + std::to_string(n.line) + " (" + n.what +
                                     ") is not a number");
    }
    if (node && *node < 0) return refuse(error, refused + "line 11 (node) is negative");

    drop.realName = cleanName(line(lines, 6));
    drop.alias = cleanName(line(lines, 7));
    // WWIV writes the time left in seconds (60 times its minutes), and says
    // it is WWIV on line 4; every other BBS writes minutes.
    const std::string_view bbs = line(lines, 4);
    if (timeLeft && startsWithWord(bbs, "WWIV")) {
        const int seconds = *timeLeft;
        timeLeft = seconds / 60;
        drop.timeNote = "DOOR32.SYS line 4 says \"" + std::string(bbs) +
                        "\", whose line 9 is seconds: " + std::to_string(seconds) + " s read as " +
                        std::to_string(*timeLeft) + " minutes";
    }
    drop.minutesLeft = minutes(timeLeft);
    // 0 is plain ASCII; Avatar, RIP and the rest all include ANSI.
    if (emulation) drop.ansi = *emulation >= 1;
    drop.node = node;
    if (!finishNames(drop, error)) return std::nullopt;
    return drop;
}

std::optional<DropFile> parseDoorSys(std::string_view content, std::string& error) {
    const Lines lines = splitLines(content);
    DropFile drop;
    drop.format = "DOOR.SYS";
    const std::string refused = "not a DOOR.SYS file: ";
    // The short "DoorWay" DOOR.SYS and other look-alikes fail here.
    if (!isComPort(line(lines, 1), false))
        return refuse(error, refused + "line 1 is not a COM port (COMn:)");
    if (lines.size() < 10)
        return refuse(error, refused + "too few lines to hold the caller's name");

    drop.node = toInt(line(lines, 4));
    if (drop.node && *drop.node < 0) drop.node.reset();
    drop.realName = cleanName(line(lines, 10));
    drop.minutesLeft = minutes(toInt(line(lines, 19)));
    const std::string_view graphics = line(lines, 20);
    if (equalsIgnoringCase(graphics, "NG") || equalsIgnoringCase(graphics, "7E")) drop.ansi = false;
    // Line 36 exists only in the 52-line form.
    drop.alias = cleanName(line(lines, 36));
    if (!finishNames(drop, error)) return std::nullopt;
    return drop;
}

std::optional<DropFile> parseDorinfo(std::string_view content, std::string& error) {
    const Lines lines = splitLines(content);
    DropFile drop;
    drop.format = "DORINFO";
    if (lines.size() < 7)
        return refuse(error, "not a DORINFO file: too few lines to hold the caller's name");

    // The BBS split the name at its first space; some repeat a one-word
    // name on both lines.
    std::string name(line(lines, 7));
    const std::string_view last = line(lines, 8);
    if (!last.empty() && !equalsIgnoringCase(last, name)) name += " " + std::string(last);
    drop.realName = cleanName(name);
    const std::optional<int> graphics = toInt(line(lines, 10));
    if (graphics) drop.ansi = *graphics != 0;
    drop.minutesLeft = minutes(toInt(line(lines, 12)));
    if (!finishNames(drop, error)) return std::nullopt;
    return drop;
}

std::optional<DropFile> parseChainTxt(std::string_view content, std::string& error) {
    const Lines lines = splitLines(content);
    DropFile drop;
    drop.format = "CHAIN.TXT";
    const std::string refused = "not a CHAIN.TXT file: ";
    if (lines.size() < 3) return refuse(error, refused + "too few lines to hold the caller's name");
    if (!toInt(line(lines, 1)))
        return refuse(error, refused + "line 1 (user number) is not a number");
    drop.alias = cleanName(line(lines, 2));
    drop.realName = cleanName(line(lines, 3));
    if (line(lines, 14) == "0") drop.ansi = false;
    // Seconds, written with two decimals ("   15180.00").
    std::string_view seconds = line(lines, 16);
    seconds = seconds.substr(0, seconds.find('.'));
    if (const std::optional<int> left = toInt(seconds)) drop.minutesLeft = minutes(*left / 60);
    if (!finishNames(drop, error)) return std::nullopt;
    return drop;
}

std::optional<DropFile> parseAnyDropFile(std::string_view content, std::string& error) {
    const Lines lines = splitLines(content);
    if (isComPort(line(lines, 1), false)) return parseDoorSys(content, error);
    if (toInt(line(lines, 1)) && toInt(line(lines, 2))) return parseDoor32Sys(content, error);
    if (isComPort(line(lines, 4), false)) return parseDorinfo(content, error);
    // A user number, then the alias.
    if (toInt(line(lines, 1)) && lines.size() >= 16) return parseChainTxt(content, error);
    error = "not a drop file (DOOR32.SYS, DOOR.SYS, DORINFOn.DEF or CHAIN.TXT)";
    return std::nullopt;
}

}  // namespace zorvane::door
