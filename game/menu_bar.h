// Row 20 of the machine screen, where the menu bar stands and the short
// notices take its place, and the two counters above the reels: what the
// commands redraw once they are done.
#pragma once

#include "game/module.h"

namespace zorvane {

// What the menu loop does once a command is done: redraw the counters and
// wait again, or draw the whole machine screen first.
enum class MenuNext { Counters, WholeScreen };

inline constexpr int kMenuRow = 20;

// The credit and the coins in the machine, on row 5.
void drawCounters(Module& m);
void redrawMenuBar(Module& m);
// Takes the menu bar off row 20 (black), before a message goes there.
void clearMenuRow(Host& host);

// The row-20 notice: row 20 cleared, the message at column, pauseFor 1000,
// the menu bar back. A message that holds a number is head, the number by
// numberFormat with hostPrintf, then tail. Returns MenuNext::Counters.
MenuNext showMenuNotice(Module& m, int column, const char* text);
MenuNext showMenuNotice(Module& m, int column, const char* head, const char* numberFormat,
                        long number, const char* tail);

}  // namespace zorvane
