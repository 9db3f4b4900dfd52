// PLACEHOLDER: replaced by the real implementation
#include "game/title.h"
namespace zorvane {
void showTitleSequence(Host&) {}
}  // namespace zorvane
