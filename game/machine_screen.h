// The machine screen, its menu bar and the menu loop: the hub of a visit.
#pragma once

#include "game/module.h"

namespace zorvane {

// What the menu loop does once a command is done: redraw the counters and
// wait again, or draw the whole machine screen first.
enum class MenuNext { Counters, WholeScreen };

// Draws the machine screen and runs the menu loop until the module ends.
[[noreturn]] void runMachine(Module& m);

// The whole screen (clear, the 19 stored strings) and the two counters.
void drawMachineScreen(Module& m);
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
