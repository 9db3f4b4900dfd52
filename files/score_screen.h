// The screen that shows the high-score table: block-letter title, columns
// of place, name and score, and the marker on a new entry.
#pragma once

#include "files/score_table.h"
#include "host/host.h"

namespace zorvane {

// Draws the table and waits for Enter. markedPlace 1-10 puts the blinking
// marker after that place's score; 0 draws none.
void drawScoreScreen(Host& host, const ScoreTable& table, int markedPlace);

}  // namespace zorvane
