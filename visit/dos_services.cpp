// hostInterrupt: which interrupt and register values mean which service.
#include "visit/dos_services.h"

namespace zorvane::door {

namespace {

uint8_t high(uint16_t reg) {
    return static_cast<uint8_t>(reg >> 8);
}

}  // namespace

void dispatchInterrupt(DosMachine& machine, int number, Registers& regs) {
    switch (number) {
        case 0x15:
            if (high(regs.ax) == 0x83) {
                // CX:DX is the interval; the callers count milliseconds.
                machine.intervalWait((static_cast<uint32_t>(regs.cx) << 16) | regs.dx);
            } else if (regs.ax == 0x101A || regs.ax == 0x1000 || regs.ax == 0x1025) {
                // TopView/DESQview: begin critical, pause, end critical. Each
                // gives time away, so a pass of three waits at most 3 x 100 ms.
                machine.giveIdleTime();
            }
            return;
        case 0x16:
            if (high(regs.ax) == 0x05) {
                bool stored = machine.storeKey(static_cast<uint8_t>(regs.cx & 0xFF));
                regs.ax = static_cast<uint16_t>((regs.ax & 0xFF00) | (stored ? 0 : 1));
            }
            return;
        case 0x2F:
            if (regs.ax == 0x1680) {
                machine.giveIdleTime();
            } else if (regs.ax == 0x4010) {
                // OS/2 presence: a present OS/2 changes AX (to 0); the window
                // title it would set becomes the process and terminal title.
                regs.ax = 0x0000;
            }
            return;
        case 0x28:
        case 0x38:
        case 0xF4:
            machine.giveIdleTime();
            return;
        default:
            return;
    }
}

}  // namespace zorvane::door
