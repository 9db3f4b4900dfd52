// PLACEHOLDER: replaced by the real implementation
#include "game/reels.h"
namespace zorvane {
void drawReel(Host&, int, int16_t) {}
void spinReel(Module& m, int16_t reel) { m.reelSymbols[reel] = static_cast<int16_t>(m.host.hostRand() % 12 + 1); }
}  // namespace zorvane
