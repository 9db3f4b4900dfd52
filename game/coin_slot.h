// Insert Coin and Quit: the commands that move coins without a spin.
#pragma once

#include "game/menu_bar.h"

namespace zorvane {

MenuNext insertCoin(Module& m);
[[noreturn]] void quitMachine(Module& m);

}  // namespace zorvane
