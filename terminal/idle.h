// Giving the processor away while the module waits for a key, and holding
// still for an interval. Both are services of the host, reached by interrupt.
#pragma once

#include <cstdint>

#include "host/host.h"

namespace zorvane {

// Which multitasker call to make before every key poll.
enum class IdleStrategy : uint8_t {
    None,         // no call at all
    DosIdle,      // 0: INT 28h
    Windows,      // 1: INT 2Fh AX=1680h
    Strategy38h,  // 2: INT 38h AX=0703h BX=0003h CX=0 DX=0
    StrategyF4h,  // 3: INT F4h
    TopView,      // 4: INT 15h AX=101Ah, 1000h, 1025h
};

// Values 0 to 4 pick a strategy; anything else picks none.
IdleStrategy selectIdleStrategy(uint8_t value);
void runIdleStrategy(Host& host, IdleStrategy strategy);

// Holds still for interval milliseconds (INT 15h AH=83h, CX:DX the interval).
void pauseFor(Host& host, uint32_t interval);

}  // namespace zorvane
