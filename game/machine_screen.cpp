// PLACEHOLDER: replaced by the real implementation
#include "game/machine_screen.h"
namespace zorvane {
void runMachine(Module& m) { m.host.hostEndModule(); }
void drawMachineScreen(Module&) {}
void drawCounters(Module&) {}
void redrawMenuBar(Module&) {}
MenuNext showMenuNotice(Module&, int, const char*) { return MenuNext::Counters; }
MenuNext showMenuNotice(Module&, int, const char*, const char*, long, const char*) { return MenuNext::Counters; }
}  // namespace zorvane
