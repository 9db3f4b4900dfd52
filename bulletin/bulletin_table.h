// One table as the bulletins show it: its places, the name its files go
// by, and the game's own screen for it. Every table the door keeps becomes
// one of these (bulletinTables in bulletin_writer), so a new kind of table
// needs no new writer.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "files/bbs_score_table.h"
#include "files/score_table.h"
#include "host/host.h"
#include "league/league_table.h"

namespace zorvane::door {

struct BulletinPlace {
    int place = 0;
    std::string name;  // CP437 bytes, as the table holds them
    std::string bbs;   // CP437; empty in a table without a BBS column
    int score = 0;
};

struct BulletinTable {
    // The files' name without its extension: <stem>.ans, .txt, .html, .json.
    std::string stem;
    // What the table is called: the text, the page's title and caption.
    std::string title;  // CP437
    bool hasBbs = false;
    std::vector<BulletinPlace> places;
    // Draws the screen the game shows for this table, as the caller sees
    // it: the ANSI bulletin is that screen, down to the last rule.
    std::function<void(Host&)> drawScreen;
};

// The BBS's own ten best: "zorvane-scores", drawn by the High Scores screen.
BulletinTable scoreBulletin(const ScoreTable& table);
// The league's: "zorvane-league", drawn by the league screen.
BulletinTable leagueBulletin(const LeagueTable& table);
// A door server's member BBS's: "zorvane-bbs-<tag>" (the tag in lower
// case), drawn by the BBS's own page.
BulletinTable bbsBulletin(const BbsTable& table);

}  // namespace zorvane::door
