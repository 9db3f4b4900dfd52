// The league's table on the High Scores screen's pattern: the same title,
// then place, name, BBS and score for the ten best of every system.
#pragma once

#include "host/host.h"
#include "league/league_table.h"

namespace zorvane {

// After the BBS's own table: the league's, when the module directory holds
// league settings that read as a league; waits for Enter. Without them it
// does nothing at all; with a file that is no league, it logs why once a
// visit and does nothing else.
void showLeagueScores(Host& host);

// Clears the screen, draws the table and waits on the Enter prompt.
void drawLeagueScreen(Host& host, const LeagueTable& table);

}  // namespace zorvane
