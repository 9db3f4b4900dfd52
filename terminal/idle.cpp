// The five multitasker calls a waiting key reader makes, and the BIOS interval
// wait behind every pause.
#include "terminal/idle.h"

namespace zorvane {

IdleStrategy selectIdleStrategy(uint8_t value) {
    switch (value) {
        case 0:
            return IdleStrategy::DosIdle;
        case 1:
            return IdleStrategy::Windows;
        case 2:
            return IdleStrategy::Strategy38h;
        case 3:
            return IdleStrategy::StrategyF4h;
        case 4:
            return IdleStrategy::TopView;
        default:
            return IdleStrategy::None;
    }
}

void runIdleStrategy(Host& host, IdleStrategy strategy) {
    Registers regs;
    switch (strategy) {
        case IdleStrategy::None:
            return;
        case IdleStrategy::DosIdle:
            host.hostInterrupt(0x28, regs);
            return;
        case IdleStrategy::Windows:
            regs.ax = 0x1680;
            host.hostInterrupt(0x2F, regs);
            return;
        case IdleStrategy::Strategy38h:
            regs.ax = 0x0703;
            regs.bx = 0x0003;
            regs.cx = 0x0000;
            regs.dx = 0x0000;
            host.hostInterrupt(0x38, regs);
            return;
        case IdleStrategy::StrategyF4h:
            host.hostInterrupt(0xF4, regs);
            return;
        case IdleStrategy::TopView:
            // One block for all three: only AX is set before each call.
            for (uint16_t ax : {0x101A, 0x1000, 0x1025}) {
                regs.ax = ax;
                host.hostInterrupt(0x15, regs);
            }
            return;
    }
}

void pauseFor(Host& host, uint32_t interval) {
    Registers regs;
    regs.ax = 0x8300;
    regs.cx = static_cast<uint16_t>(interval >> 16);
    regs.dx = static_cast<uint16_t>(interval & 0xFFFF);
    host.hostInterrupt(0x15, regs);
}

}  // namespace zorvane
