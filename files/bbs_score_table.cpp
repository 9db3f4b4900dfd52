// ZORVANE.BBS: reading, placing and the rewrite.
#include "files/bbs_score_table.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "host/atomic_replace.h"
#include "host/caller_name.h"
#include "host/safe_open.h"
#include "host/version.h"

namespace zorvane {

namespace {

constexpr std::string_view kHeader = "Zorvane BBS tables";
constexpr std::string_view kBbsKey = "Bbs: ";
constexpr std::string_view kEntryKey = "Entry: ";

bool isTag(std::string_view tag) {
    return !tag.empty() && tag.size() <= kMaxBbsTagLength &&
           std::all_of(tag.begin(), tag.end(), [](char c) {
               return std::isdigit(static_cast<unsigned char>(c)) ||
                      std::isupper(static_cast<unsigned char>(c));
           });
}

// Names as the score table holds them: any byte but the C0 controls and
// DEL, which a line-based file cannot carry. A C1 byte an older door kept
// reads back (the screens show it as '?'), so no table is lost over one.
bool isText(std::string_view text, std::size_t limit) {
    return !text.empty() && text.size() <= limit &&
           std::none_of(text.begin(), text.end(), [](char c) {
               const auto byte = static_cast<unsigned char>(c);
               return byte < 0x20 || byte == 0x7F;
           });
}

std::string_view nextWord(std::string_view& rest) {
    const std::size_t space = rest.find(' ');
    std::string_view word = rest.substr(0, space);
    rest.remove_prefix(space == std::string_view::npos ? rest.size() : space + 1);
    return word;
}

std::string upperTag(std::string_view tag) {
    std::string out(tag.substr(0, kMaxBbsTagLength));
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// A name as an entry keeps it: cleaned by the callers' one rule, cut to
// the field; never empty, or its line would not read back.
std::string entryName(std::string_view name) {
    std::string out = cleanName(name, kMaxBbsEntryName);
    return out.empty() ? "?" : out;
}

}  // namespace

const BbsTable* BbsTables::find(std::string_view tag) const {
    const std::string wanted = upperTag(tag);
    for (const BbsTable& table : tables)
        if (table.tag == wanted) return &table;
    return nullptr;
}

BbsTable& BbsTables::findOrAdd(std::string_view tag) {
    const std::string wanted = upperTag(tag);
    for (BbsTable& table : tables)
        if (table.tag == wanted) return table;
    BbsTable& table = tables.emplace_back();
    table.tag = wanted;
    return table;
}

bool parseBbsTables(std::string_view content, BbsTables& out) {
    BbsTables tables;
    bool first = true;
    while (!content.empty()) {
        const std::size_t end = content.find('\n');
        if (end == std::string_view::npos) return false;  // a cut-off file
        std::string_view line = content.substr(0, end);
        content.remove_prefix(end + 1);
        if (first) {
            if (line != kHeader) return false;
            first = false;
            continue;
        }
        if (line.substr(0, kBbsKey.size()) == kBbsKey) {
            line.remove_prefix(kBbsKey.size());
            const std::string_view tag = nextWord(line);
            if (!isTag(tag) || !isText(line, kMaxBbsTableName) || tables.find(tag) != nullptr ||
                tables.tables.size() >= kMaxBbsTables)
                return false;
            tables.tables.push_back(BbsTable{std::string(tag), std::string(line), {}});
        } else if (line.substr(0, kEntryKey.size()) == kEntryKey) {
            line.remove_prefix(kEntryKey.size());
            const std::string_view tag = nextWord(line);
            const std::string_view number = nextWord(line);
            int score = 0;
            auto [at, ec] = std::from_chars(number.data(), number.data() + number.size(), score);
            if (tables.tables.empty() || tables.tables.back().tag != tag || ec != std::errc() ||
                at != number.data() + number.size() || score < INT16_MIN || score > INT16_MAX ||
                !isText(line, kMaxBbsEntryName))
                return false;
            std::vector<BbsEntry>& best = tables.tables.back().best;
            if (best.size() >= kBbsTablePlaces || (!best.empty() && best.back().score < score))
                return false;
            best.push_back(BbsEntry{std::string(line), static_cast<int16_t>(score)});
        } else {
            return false;
        }
    }
    if (first) return false;
    out = std::move(tables);
    return true;
}

std::string serialiseBbsTables(const BbsTables& tables) {
    std::string out(kHeader);
    out += '\n';
    for (const BbsTable& table : tables.tables) {
        out += std::string(kBbsKey) + table.tag + " " + table.name + "\n";
        for (const BbsEntry& entry : table.best)
            out += std::string(kEntryKey) + table.tag + " " + std::to_string(entry.score) + " " +
                   entry.name + "\n";
    }
    return out;
}

std::size_t placeBbsScore(BbsTable& table, std::string_view name, int16_t score) {
    std::size_t place = 0;
    while (place < table.best.size() && table.best[place].score > score) ++place;
    if (place >= kBbsTablePlaces) return kBbsTablePlaces;
    table.best.insert(table.best.begin() + static_cast<std::ptrdiff_t>(place),
                      BbsEntry{entryName(name), score});
    if (table.best.size() > kBbsTablePlaces) table.best.resize(kBbsTablePlaces);
    return place;
}

int loadBbsTables(const std::string& path, BbsTables& out) {
    std::vector<uint8_t> bytes;
    const int error = readWholeFile(path, bytes, kMaxBbsFileSize + 1);
    if (error != 0) return error == ENOTDIR ? ENOENT : error;
    if (bytes.size() > kMaxBbsFileSize) return EBADMSG;
    const std::string_view content(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return parseBbsTables(content, out) ? 0 : EBADMSG;
}

bool recordBbsScore(Host& host, std::string_view name, int16_t score) {
    const std::string_view tag = host.memberBbsTag();
    if (tag.empty()) return false;
    return recordBbsScores(host, {BbsScore{std::string(tag), std::string(host.memberBbsName()),
                                           std::string(name), score}});
}

bool recordBbsScores(Host& host, const std::vector<BbsScore>& scores) {
    if (scores.empty()) return false;
    const SystemConfig& system = host.systemConfig();
    const std::string path = bbsTablesPath(std::string(
        system.dataDirectory, ::strnlen(system.dataDirectory, sizeof system.dataDirectory)));
    BbsTables tables;
    const int error = loadBbsTables(path, tables);
    if (error != 0 && error != ENOENT) {
        host.hostLog(0, "%sCannot read %s (%s), the BBS's score is not saved", kLogPrefix,
                     path.c_str(),
                     error == EBADMSG ? "not a table of BBS scores" : sharedFileError(error));
        return false;
    }
    bool changed = error != 0;
    for (const BbsScore& s : scores) {
        BbsTable& table = tables.findOrAdd(s.tag);
        const std::string bbsName(s.bbsName.substr(0, kMaxBbsTableName));
        const bool renamed = !bbsName.empty() && table.name != bbsName;
        if (renamed || table.name.empty()) table.name = bbsName.empty() ? table.tag : bbsName;
        if (placeBbsScore(table, s.name, s.score) < kBbsTablePlaces || renamed) changed = true;
    }
    if (!changed) return false;
    const std::string text = serialiseBbsTables(tables);
    const int written =
        replaceAtomically(path, text.data(), text.size(), nullptr, DirectorySync::Later);
    if (written != 0)
        host.hostLog(0, "%sCannot rewrite %s (%s), the BBS's score is not saved", kLogPrefix,
                     path.c_str(), sharedFileError(written));
    return written == 0;
}

}  // namespace zorvane
