// The ten best scores, shared by every node in ZORVANE.SCO (520 bytes: ten
// 50-byte names, then ten 16-bit little-endian scores).
#pragma once

#include <cstdint>

#include "files/machine_config.h"
#include "host/host.h"

namespace zorvane {

struct ScoreTable {
    static constexpr int kPlaces = 10;
    static constexpr int kNameSize = 50;
    static constexpr int kFileSize = 520;
    char names[kPlaces][kNameSize] = {};
    int16_t scores[kPlaces] = {};
};

// Loads the table and shows it; waits for Enter.
void showScores(Host& host);
// Loads, places score under the caller's name, rewrites, shows with the
// marker on a new entry, waits for Enter.
void recordScore(Host& host, const MachineConfig& config, int16_t score);

}  // namespace zorvane
