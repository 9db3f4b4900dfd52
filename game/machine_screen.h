// The machine screen and the menu loop: the hub of a visit.
#pragma once

#include "game/module.h"

namespace zorvane {

// Draws the machine screen and runs the menu loop until the module ends.
[[noreturn]] void runMachine(Module& m);

// The whole screen (clear, the 19 stored strings) and the two counters.
void drawMachineScreen(Module& m);

}  // namespace zorvane
