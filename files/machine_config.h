// The sysop's settings from ZORVANE.INI, read once at start and never
// range-checked: the values are taken as they stand.
#pragma once

#include <cstdint>

#include "host/host.h"

namespace zorvane {

struct MachineConfig {
    int16_t operatingSystem = 0;
    int16_t startCredit = 0;
    int16_t minimumCredit = 0;
    int16_t maximumCredit = 0;
    int16_t maximumToWin = 0;
    bool resetMachine = false;
    bool aliasMode = false;
};

MachineConfig loadMachineConfig(Host& host, const char* path);

// atoi, except that a number beyond the 16-bit range is clamped to
// -32768..32767 rather than wrapping into the other sign.
int16_t configNumber(const char* text);

}  // namespace zorvane
