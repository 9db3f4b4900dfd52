// PLACEHOLDER: replaced by the real implementation
#include "game/coin_slot.h"
namespace zorvane {
MenuNext insertCoin(Module&) { return MenuNext::Counters; }
void quitMachine(Module& m) { m.host.hostEndModule(); }
}  // namespace zorvane
