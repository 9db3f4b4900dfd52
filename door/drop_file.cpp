// The drop-file parsers and the search for the file. Lines are read whole and
// cut afterwards, so one over-long line cannot shift the ones after it.
#include "door/drop_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <tuple>
#include <vector>

namespace zorvane::door {

namespace {

// More than any drop file needs (a DOOR.SYS conference list included); the
// cap keeps a wrong path to a huge file from being read whole.
constexpr std::size_t kMaxFileBytes = 1 << 20;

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

// A name is shown on the caller's screen and stored in the score table: no
// control byte may ride along in it, and it must fit its field.
std::string cleanName(std::string_view raw) {
    std::string name;
    for (char ch : raw) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte == '\t')
            name += ' ';
        else if (byte >= 0x20 && byte != 0x7F)
            name += ch;
    }
    name = std::string(trim(name));
    if (name.size() > kDropNameMax) name.resize(kDropNameMax);
    return std::string(trim(name));
}

// "COMn:" (the colon is optional in DORINFO's "COMn").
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
    if (!isComPort(line(lines, 1), true))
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

namespace {

enum class Kind { Door32, DoorSys, Dorinfo, Unknown };

struct Named {
    Kind kind = Kind::Unknown;
    std::optional<int> node;  // DORINFOn.DEF: n as a digit, or A for 10 on
};

Named classify(std::string_view fileName) {
    if (equalsIgnoringCase(fileName, "door32.sys")) return {Kind::Door32, {}};
    if (equalsIgnoringCase(fileName, "door.sys")) return {Kind::DoorSys, {}};
    if (equalsIgnoringCase(fileName, "dorinfo.def")) return {Kind::Dorinfo, {}};
    if (fileName.size() == 12 && equalsIgnoringCase(fileName.substr(0, 7), "dorinfo") &&
        equalsIgnoringCase(fileName.substr(8), ".def")) {
        const char c = lower(fileName[7]);
        if (c >= '0' && c <= '9') return {Kind::Dorinfo, c - '0'};
        if (c >= 'a' && c <= 'z') return {Kind::Dorinfo, 10 + (c - 'a')};
    }
    return {};
}

bool readFile(const std::string& path, std::string& content, std::string& error) {
    // O_NONBLOCK: a FIFO given by mistake must not hang the door on open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fail(error, "cannot read drop file " + path + ": " + std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(error, "cannot read drop file " + path + ": not a regular file");
    }
    content.clear();
    char buffer[8192];
    while (content.size() < kMaxFileBytes) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            const int saved = errno;
            ::close(fd);
            return fail(error, "cannot read drop file " + path + ": " + std::strerror(saved));
        }
        if (got == 0) break;
        content.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return true;
}

std::optional<DropFile> parseByContent(std::string_view content, std::string& error) {
    const Lines lines = splitLines(content);
    if (isComPort(line(lines, 1), true)) return parseDoorSys(content, error);
    if (toInt(line(lines, 1)) && toInt(line(lines, 2))) return parseDoor32Sys(content, error);
    if (isComPort(line(lines, 4), false)) return parseDorinfo(content, error);
    error = "not a drop file (DOOR32.SYS, DOOR.SYS or DORINFOn.DEF)";
    return std::nullopt;
}

std::optional<DropFile> readOne(const std::string& path, const Named& named, std::string& error) {
    std::string content;
    if (!readFile(path, content, error)) return std::nullopt;
    std::optional<DropFile> drop;
    switch (named.kind) {
        case Kind::Door32:
            drop = parseDoor32Sys(content, error);
            break;
        case Kind::DoorSys:
            drop = parseDoorSys(content, error);
            break;
        case Kind::Dorinfo:
            drop = parseDorinfo(content, error);
            break;
        case Kind::Unknown:
            drop = parseByContent(content, error);
            break;
    }
    if (!drop) {
        error = path + ": " + error;
        return std::nullopt;
    }
    if (named.kind == Kind::Dorinfo) drop->node = named.node;
    return drop;
}

std::optional<DropFile> searchDirectory(const std::string& dir, std::string& error,
                                        std::optional<int> nodeHint) {
    namespace fs = std::filesystem;
    struct Candidate {
        std::string path;
        Named named;
    };
    std::vector<Candidate> found;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const Named named = classify(it->path().filename().string());
        if (named.kind != Kind::Unknown) found.push_back({it->path().string(), named});
    }
    if (ec) {
        error = "cannot read drop-file directory " + dir + ": " + ec.message();
        return std::nullopt;
    }
    // DOOR32.SYS, DOOR.SYS, this node's DORINFO, then DORINFO by node (a
    // DORINFO.DEF without a number last); the name settles case twins.
    const auto rank = [&](const Candidate& c) {
        const int kind = static_cast<int>(c.named.kind);
        const bool ours = nodeHint && c.named.node == nodeHint;
        const int node = c.named.node.value_or(1000);
        return std::tuple(kind, !ours, node, c.path);
    };
    std::sort(found.begin(), found.end(),
              [&](const Candidate& a, const Candidate& b) { return rank(a) < rank(b); });
    if (found.empty()) {
        error = "no drop file (door32.sys, door.sys, dorinfo*.def) in " + dir;
        return std::nullopt;
    }
    // A damaged file of the preferred kind gives way to the next; if none
    // can be used, the message of the preferred one says why.
    std::string firstError;
    for (const Candidate& c : found) {
        std::string why;
        if (auto drop = readOne(c.path, c.named, why)) return drop;
        if (firstError.empty()) firstError = why;
    }
    error = firstError;
    return std::nullopt;
}

}  // namespace

std::optional<DropFile> readDropFile(const std::string& path, std::string& error,
                                     std::optional<int> nodeHint) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return searchDirectory(path, error, nodeHint);
    return readOne(path, classify(std::filesystem::path(path).filename().string()), error);
}

}  // namespace zorvane::door
