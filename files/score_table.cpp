// PLACEHOLDER: replaced by the real implementation
#include "files/score_table.h"
namespace zorvane {
void showScores(Host&) {}
void recordScore(Host&, const MachineConfig&, int16_t) {}
}  // namespace zorvane
