// The screen that shows the high-score table: block-letter title, columns
// of place, name and score, and the marker on a new entry.
#pragma once

#include <string>
#include <string_view>

#include "files/score_table.h"
#include "host/host.h"

namespace zorvane {

// A name as a screen may print it: the bytes the terminal would act on
// rather than show (a table from before, a damaged or foreign file, a
// league member's packet can hold any byte) become '?': "\n", "\r", "\f"
// and the C1 controls; the encoder shows the other C0 bytes safely.
char printableNameByte(char c);
std::string printableName(std::string_view name);

// Clears the screen and writes "High Scores" in block letters, rows 1 to 6.
void drawScoreTitle(Host& host);
// Below the title: the places, the rules and the Enter prompt, which it waits
// on. markedPlace 1-10 puts the blinking marker after that place's score; 0
// draws none.
void drawScoreTable(Host& host, const ScoreTable& table, int markedPlace);
// Rows 8 and 9: the column names and the rule under them.
void drawScoreHeader(Host& host);
// Rows 22 and 23: the rule and the Enter prompt, which it waits on.
void drawScoreFooter(Host& host);
// Both, one after the other.
void drawScoreScreen(Host& host, const ScoreTable& table, int markedPlace);

}  // namespace zorvane
