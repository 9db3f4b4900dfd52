// --league: the league table as text or JSON, for a sysop at a shell. The
// file is replaced whole on every update, so a plain read sees the old
// table or the new one; no lock is needed to print it.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "files/file_names.h"
#include "league/league_table.h"
#include "sysop/sysop_commands.h"
#include "sysop/sysop_directory.h"
#include "sysop/sysop_league_setup.h"
#include "sysop/sysop_text.h"

namespace zorvane::door {

namespace {

std::string asText(const LeagueTable& table) {
    std::string out = shownText(table.league) + "\n";
    for (std::size_t i = 0; i < table.best.size(); ++i) {
        const LeagueEntry& e = table.best[i];
        char place[32], score[16];
        std::snprintf(place, sizeof place, "%2d  ", static_cast<int>(i + 1));
        std::snprintf(score, sizeof score, " %6d\n", e.score);
        out += place + shownText(e.name, 35) + " " + shownText(e.bbs, 30) + score;
    }
    for (const auto& [origin, sequence] : table.accepted)
        out += "last packet taken from " + formatFtnAddress(origin) + ": sequence " +
               std::to_string(sequence) + "\n";
    if (table.exported != 0)
        out += "last packet sent: sequence " + std::to_string(table.exported) + "\n";
    return out;
}

std::string asJson(const LeagueTable& table) {
    std::string out = "{\n  \"league\": " + jsonString(table.league) +
                      ",\n  \"exported\": " + std::to_string(table.exported) + ",\n  \"places\": [";
    for (std::size_t i = 0; i < table.best.size(); ++i) {
        const LeagueEntry& e = table.best[i];
        out += std::string(i == 0 ? "\n" : ",\n") + "    {\"place\": " + std::to_string(i + 1) +
               ", \"name\": " + jsonString(e.name) + ", \"bbs\": " + jsonString(e.bbs) +
               ", \"origin\": \"" + formatFtnAddress(e.origin) +
               "\", \"score\": " + std::to_string(e.score) + "}";
    }
    out += table.best.empty() ? "],\n  \"accepted\": [" : "\n  ],\n  \"accepted\": [";
    bool first = true;
    for (const auto& [origin, sequence] : table.accepted) {
        out += std::string(first ? "\n" : ",\n") + "    {\"origin\": \"" +
               formatFtnAddress(origin) + "\", \"sequence\": " + std::to_string(sequence) + "}";
        first = false;
    }
    return out + (first ? "]\n}\n" : "\n  ]\n}\n");
}

// Why there is no league table to show: empty when the league is set up
// and its first exchange is still to come (settings then holds it).
std::string whyNoTable(const Options& options, LeagueSettings& settings) {
    if (std::optional<std::string> missing = missingDirectory("data", options.dataDirectory()))
        return *missing;
    std::string fault;
    readLeagueSetup(options, settings, fault);
    return fault;
}

}  // namespace

SysopResult showLeagueTable(const Options& options) {
    const std::string path = leagueTablePath(options.dataDirectory());
    SysopResult result;
    LeagueTable table;
    const int error = loadLeagueTable(path, table);
    if (error == ENOENT) {
        // No table yet: a league that is set up is shown empty, as High
        // Scores shows it; without one, the commands that make the table
        // would refuse too.
        LeagueSettings settings;
        if (const std::string fault = whyNoTable(options, settings); !fault.empty()) {
            result.status = 1;
            result.err = "zorvane: " + fault + "\n";
            return result;
        }
        table.league = settings.league;
        result.err = "zorvane: " + path + " does not exist yet; the first --league-import or " +
                     "--league-export makes it\n";
    } else if (error != 0) {
        result.status = 1;
        result.err = "zorvane: cannot read " + path + ": " +
                     (error == EBADMSG ? "it is not a whole league table" : std::strerror(error)) +
                     "\n";
        return result;
    }
    result.out = options.json ? asJson(table) : asText(table);
    return result;
}

}  // namespace zorvane::door
