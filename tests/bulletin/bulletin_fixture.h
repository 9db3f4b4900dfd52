// Tables for the bulletin tests, with the names a bulletin must show as
// text and never act on: markup, terminal escapes, BBS colour and pipe
// codes, control bytes, CP437 letters and UTF-8 that CP437 shows as two
// characters.
#pragma once

#include <string>
#include <vector>

#include "files/file_names.h"
#include "files/score_table.h"
#include "league/league_table.h"
#include "tests/support/temp_folder.h"

namespace zorvane::testing {

struct NamedScore {
    std::string name;  // CP437 bytes
    int16_t score;
};

inline std::vector<NamedScore> hostileScores() {
    return {
        {"<script>alert(1)</script>", 32767},
        {"\x1b[2J\x1b[31mRed\x1b[0m", 900},
        {"@X4FRed|08grey@CLS@", 800},
        {"Ren\x82"
         "e \xE9\x9B"
         "x",
         700},                       // é, Θ, ¢ (8-bit controls elsewhere)
        {"Zo\xC3\xAB", 600},         // UTF-8 "Zoë" read as CP437
        {"\xC3(\xA0\xA1 cut", 500},  // UTF-8 that is not valid
        {"Bell\x07Tab\tDel\x7F", 400},
        {"&amp; \"quote\" 'it'", 300},
        {"", 0},
        {"Ormlecke", -32768},
    };
}

inline ScoreTable scoreTableOf(const std::vector<NamedScore>& entries) {
    ScoreTable table;
    for (std::size_t i = 0; i < entries.size() && i < ScoreTable::kPlaces; ++i) {
        entries[i].name.copy(table.names[i], ScoreTable::kNameSize - 1);
        table.scores[i] = entries[i].score;
    }
    return table;
}

inline void writeScoreFile(const std::string& path, const ScoreTable& table) {
    ScoreFileBytes bytes = serialiseScoreTable(table);
    writeBytes(path, std::string(bytes.begin(), bytes.end()));
}

// LEAGUE.INI of a member of the league named league, in dir.
inline std::string leagueSettings(const std::string& league, const std::string& dir) {
    return "League = " + league +
           "\nAddress = 21:1/101\nBbsName = Tarn Hollow\n"
           "Role = member\nHub = 21:1/100\nOutbound = " +
           dir + "outb\nSecureInbound = " + dir + "inb\n";
}

// A league table whose names may hold no control byte (the league files
// refuse them), but all the rest.
inline LeagueTable hostileLeague() {
    LeagueTable table;
    table.league = "Fruit <League>";
    const char* names[] = {"<b>bold</b>", "@X1Fblue", "|14yellow",
                           "Ren\x82"
                           "e"};
    const char* bbses[] = {"Tarn & Hollow", "\"Quoted\" BBS", "A|B@C", "Caf\x82"};
    int16_t score = 5000;
    for (int i = 0; i < 4; ++i) {
        LeagueEntry entry;
        entry.name = names[i];
        entry.bbs = bbses[i];
        entry.score = score;
        entry.origin = FtnAddress{21, 1, 101 + i, 0};
        score = static_cast<int16_t>(score - 1234);
        table.best.push_back(entry);
    }
    return table;
}

}  // namespace zorvane::testing
