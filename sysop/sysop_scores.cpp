// --scores: the high-score table as text or JSON, read as a visit reads it;
// with --bbs, a door server's member BBS's own table from ZORVANE.BBS.
// The table is replaced whole on every update, so a plain read sees either
// the old table or the new one; no lock is needed to print it.
#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

#include "files/bbs_score_table.h"
#include "files/file_names.h"
#include "files/score_table.h"
#include "host/safe_open.h"
#include "setup/member_list.h"
#include "sysop/sysop_commands.h"
#include "sysop/sysop_directory.h"
#include "sysop/sysop_text.h"

namespace zorvane::door {

namespace {

std::string asText(const ScoreTable& table) {
    std::string out;
    for (int i = 0; i < ScoreTable::kPlaces; ++i) {
        char place[8], score[16];
        std::snprintf(place, sizeof place, "%2d  ", i + 1);
        std::snprintf(score, sizeof score, " %6d\n", table.scores[i]);
        out += place + shownText(table.names[i], ScoreTable::kNameSize - 1) + score;
    }
    return out;
}

std::string asJson(const ScoreTable& table) {
    std::string out = "[\n";
    for (int i = 0; i < ScoreTable::kPlaces; ++i) {
        out += "  {\"place\": " + std::to_string(i + 1) +
               ", \"name\": " + jsonString(table.names[i]) +
               ", \"score\": " + std::to_string(table.scores[i]) + "}";
        out += i + 1 < ScoreTable::kPlaces ? ",\n" : "\n";
    }
    return out + "]\n";
}

std::string bbsAsText(const BbsTable& table) {
    std::string out = shownText(table.name) + " [" + table.tag + "]\n";
    for (std::size_t i = 0; i < table.best.size(); ++i) {
        char place[8], score[16];
        std::snprintf(place, sizeof place, "%2d  ", static_cast<int>(i + 1));
        std::snprintf(score, sizeof score, " %6d\n", table.best[i].score);
        out += place + shownText(table.best[i].name, ScoreTable::kNameSize - 1) + score;
    }
    return out;
}

std::string bbsAsJson(const BbsTable& table) {
    std::string out = "{\"bbs\": " + jsonString(table.tag) +
                      ", \"name\": " + jsonString(table.name) + ", \"scores\": [";
    for (std::size_t i = 0; i < table.best.size(); ++i) {
        out += i == 0 ? "\n" : ",\n";
        out += "  {\"place\": " + std::to_string(i + 1) +
               ", \"name\": " + jsonString(table.best[i].name) +
               ", \"score\": " + std::to_string(table.best[i].score) + "}";
    }
    return out + (table.best.empty() ? "]}\n" : "\n]}\n");
}

SysopResult showBbsTable(const Options& options) {
    const std::string path = bbsTablesPath(options.dataDirectory());
    SysopResult result;
    BbsTables tables;
    const int error = loadBbsTables(path, tables);
    if (error != 0 && error != ENOENT) {
        result.status = 1;
        result.err = "zorvane: cannot read " + path + ": " +
                     (error == EBADMSG ? "not a table of BBS scores" : std::strerror(error)) + "\n";
        return result;
    }
    BbsTable table;
    if (const BbsTable* found = tables.find(options.bbsTag)) {
        table = *found;
    } else {
        table.tag = options.bbsTag;
        for (char& c : table.tag)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // A member with no score yet has an empty table, as its callers see
        // it; a tag that is no member is a typing slip, not an empty BBS.
        MemberList members;
        std::string unread;
        const std::string membersPath = memberListPath(options.moduleDir);
        const MemberBbs* member =
            loadMemberList(membersPath, members, unread) ? members.find(table.tag) : nullptr;
        if (member == nullptr) {
            result.status = 1;
            result.err = "zorvane: no BBS tagged [" + table.tag + "] has scores in " + path +
                         ", and " + membersPath + " names no such member\n";
            return result;
        }
        table.name = member->name;
        result.err = "zorvane: no score from [" + table.tag + "] in " + path + " yet\n";
    }
    result.out = options.json ? bbsAsJson(table) : bbsAsText(table);
    return result;
}

}  // namespace

SysopResult showScoreTable(const Options& options) {
    if (std::optional<std::string> missing = missingDirectory("data", options.dataDirectory()))
        return {1, "", "zorvane: " + *missing + "\n"};
    if (!options.bbsTag.empty()) return showBbsTable(options);
    const std::string path = scoreFilePath(options.dataDirectory());
    SysopResult result;
    std::vector<uint8_t> bytes;
    ScoreTable table;
    const int error = readWholeFile(path, bytes, ScoreTable::kFileSize);
    if (error == ENOENT) {
        // What a caller's High Scores shows before the first score, and what
        // the first visit will make; the file itself is left to it.
        table = defaultScoreTable();
        result.err = "zorvane: " + path + " does not exist yet; the first visit makes this table\n";
    } else if (error != 0) {
        result.status = 1;
        result.err = "zorvane: cannot read " + path + ": " + std::strerror(error) + "\n";
        return result;
    } else {
        table = parseScoreTable(bytes.data(), bytes.size());
    }
    result.out = options.json ? asJson(table) : asText(table);
    return result;
}

}  // namespace zorvane::door
