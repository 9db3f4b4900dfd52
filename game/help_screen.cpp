// PLACEHOLDER: replaced by the real implementation
#include "game/help_screen.h"
namespace zorvane {
void showHelpScreen(Host&) {}
}  // namespace zorvane
