// A door server's page of the caller's own BBS: the High Scores screen's
// title, the BBS's name under it, and its ten best in the overall table's
// columns and colours.
#pragma once

#include "files/bbs_score_table.h"
#include "host/host.h"

namespace zorvane {

// After the overall table: the caller's BBS's, when the caller came from a
// member BBS of a door server; waits for Enter. Otherwise nothing at all.
void showBbsScores(Host& host);

// Clears the screen, draws the table and waits on the Enter prompt.
void drawBbsScoreScreen(Host& host, const BbsTable& table);

}  // namespace zorvane
