// The DOS, BIOS and multitasker services the module calls by interrupt
// number, turned into what they mean on Unix: sleep, queue a local key,
// give the processor away.
#pragma once

#include <cstdint>

#include "host/host.h"

namespace zorvane::door {

// What the services act on; DoorHost is one.
class DosMachine {
  public:
    virtual ~DosMachine() = default;
    // BIOS interval wait: hold still this many milliseconds.
    virtual void intervalWait(uint32_t milliseconds) = 0;
    // BIOS store keystroke: false when the type-ahead buffer is full.
    virtual bool storeKey(uint8_t ch) = 0;
    // Any of the multitaskers' "I am idle" calls.
    virtual void giveIdleTime() = 0;
};

// Issues interrupt number with regs as input and output. Interrupts nobody
// here knows do nothing.
void dispatchInterrupt(DosMachine& machine, int number, Registers& regs);

}  // namespace zorvane::door
