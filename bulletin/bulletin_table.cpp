// The two tables the door keeps, as bulletins.
#include "bulletin/bulletin_table.h"

#include <cstring>

#include "files/bbs_score_screen.h"
#include "files/score_screen.h"
#include "league/league_screen.h"

namespace zorvane::door {

namespace {

// The colours the game leaves before each screen: the menu bar's dark grey
// before High Scores, the Enter prompt's grey before the pages after it.
// The block-letter title is drawn in them.
constexpr uint8_t kColourBeforeScores = 0x08;
constexpr uint8_t kColourAfterEnter = 0x07;

}  // namespace

BulletinTable scoreBulletin(const ScoreTable& table) {
    BulletinTable bulletin;
    bulletin.stem = "zorvane-scores";
    bulletin.title = "High Scores";
    for (int i = 0; i < ScoreTable::kPlaces; ++i)
        bulletin.places.push_back(
            {i + 1, std::string(table.names[i], ::strnlen(table.names[i], ScoreTable::kNameSize)),
             "", table.scores[i]});
    bulletin.drawScreen = [table](Host& host) {
        host.hostSetColour(kColourBeforeScores);
        drawScoreScreen(host, table, 0);
    };
    return bulletin;
}

BulletinTable leagueBulletin(const LeagueTable& table) {
    BulletinTable bulletin;
    bulletin.stem = "zorvane-league";
    bulletin.title = table.league.empty() ? std::string("League") : table.league;
    bulletin.hasBbs = true;
    int place = 0;
    for (const LeagueEntry& entry : table.best)
        bulletin.places.push_back({++place, entry.name, entry.bbs, entry.score});
    bulletin.drawScreen = [table](Host& host) {
        host.hostSetColour(kColourAfterEnter);
        drawLeagueScreen(host, table);
    };
    return bulletin;
}

BulletinTable bbsBulletin(const BbsTable& table) {
    BulletinTable bulletin;
    bulletin.stem = "zorvane-bbs-";
    for (char ch : table.tag)
        bulletin.stem += ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
    // As the page shows it: the BBS's name, or its tag before it has one.
    BbsTable shown = table;
    if (shown.name.empty()) shown.name = table.tag;
    bulletin.title = shown.name;
    int place = 0;
    for (const BbsEntry& entry : table.best)
        bulletin.places.push_back({++place, entry.name, "", entry.score});
    bulletin.drawScreen = [shown](Host& host) {
        host.hostSetColour(kColourAfterEnter);
        drawBbsScoreScreen(host, shown);
    };
    return bulletin;
}

}  // namespace zorvane::door
