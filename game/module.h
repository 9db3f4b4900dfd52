// One run of the module: its context, its entry and its start-up.
#pragma once

#include <array>
#include <cstdint>

#include "files/machine_config.h"
#include "host/host.h"
#include "host/version.h"
#include "terminal/key_reader.h"

namespace zorvane {

// The items of the menu bar, in their order on row 20.
enum MenuItem : int16_t { kPlay = 1, kInsertCoin = 2, kHighScores = 3, kHelp = 4, kQuit = 5 };

struct MachineState {
    int16_t coinLeft = 0;
    int16_t inserted = 0;
    int16_t selectedItem = kPlay;
};

// Everything one use of the module owns; made fresh by moduleEntry, so no
// state survives from one visit to the next.
struct Module {
    explicit Module(Host& h) : host(h), keys(h) {}
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    Host& host;
    KeyReader keys;
    MachineConfig config;
    MachineState state;
    // Indexed 1 (left) to 3 (right); 0 unused.
    std::array<int16_t, 4> reelSymbols{};
};

// What the host calls: runs moduleMain and gives 0 once the module ends.
int moduleEntry(Host& host, int argc, char** argv);

// The start-up, then the visit. Leaves only through hostEndModule().
[[noreturn]] void moduleMain(Module& m, int argc, char** argv);

void showStartupBanner(Host& host, const char* warning);

}  // namespace zorvane
