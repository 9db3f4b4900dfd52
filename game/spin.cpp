// PLACEHOLDER: replaced by the real implementation
#include "game/spin.h"
namespace zorvane {
int16_t judgeReels(int16_t, int16_t, int16_t) { return kOutcomeLost; }
MenuNext spinAndPay(Module&) { return MenuNext::Counters; }
void blankReels(Host&) {}
}  // namespace zorvane
