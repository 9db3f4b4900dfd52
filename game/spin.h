// Play: spin the three reels, judge them against the pay table, pay out.
#pragma once

#include <cstdint>

#include "game/menu_bar.h"

namespace zorvane {

// SpinOutcome codes besides the multipliers 1 to 11 (and 0 for half).
inline constexpr int16_t kOutcomeBankrupt = -2;
inline constexpr int16_t kOutcomeLost = -1;
inline constexpr int16_t kOutcomeHalf = 0;

// Judges three symbols sorted ascending (a <= b <= c).
int16_t judgeReels(int16_t a, int16_t b, int16_t c);
MenuNext spinAndPay(Module& m);
void blankReels(Host& host);

}  // namespace zorvane
