// The high-score commands of the machine screen: show the table, and
// record a visit's final credit in it.
#pragma once

#include <cstdint>

#include "files/machine_config.h"
#include "host/host.h"

namespace zorvane {

// Loads the table and shows it; waits for Enter.
void showScores(Host& host);
// Loads, places score under the caller's name, rewrites, shows with the
// marker on a new entry, waits for Enter.
void recordScore(Host& host, const MachineConfig& config, int16_t score);

}  // namespace zorvane
