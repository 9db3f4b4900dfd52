// A module on the test host as start-up leaves it, for driving the machine
// screen and its commands; plus a host that photographs the screen whenever
// the module holds still, so a message can be seen before the menu bar
// comes back over it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/machine_screen.h"
#include "game/menu_bar.h"
#include "game/module.h"
#include "tests/support/test_host.h"

namespace zorvane::testing {

class SnapshotHost : public TestHost {
  public:
    struct Pause {
        uint32_t interval;
        ScreenModel screen;
    };
    std::vector<Pause> pauses;       // one per pauseFor, with the screen then
    std::vector<ScreenModel> waits;  // one per Enter wait
    // The local type-ahead buffer refuses every key, as when it is full.
    bool typeAheadFull = false;

    void hostInterrupt(int number, Registers& regs) override {
        if (typeAheadFull && number == 0x16 && (regs.ax >> 8) == 0x05) {
            calls.push_back("int 16 refused " + std::to_string(regs.cx & 0xFF));
            regs.ax = static_cast<uint16_t>((regs.ax & 0xFF00) | 1);
            return;
        }
        if (number == 0x15 && (regs.ax >> 8) == 0x83)
            pauses.push_back({(static_cast<uint32_t>(regs.cx) << 16) | regs.dx, screen});
        TestHost::hostInterrupt(number, regs);
    }
    int hostWaitKeyFrom(const char* keys) override {
        waits.push_back(screen);
        return TestHost::hostWaitKeyFrom(keys);
    }
};

struct MachineFixture {
    SnapshotHost host;
    Module m{host};

    MachineFixture() {
        host.endWhenExhausted = true;
        m.keys.installHook();  // as start-up does, so hooked keys arrive
        m.config.startCredit = 100;
        m.config.minimumCredit = 10;
        m.config.maximumCredit = 100;
        m.config.maximumToWin = 1000;
        m.state.coinLeft = 100;
    }

    // Runs the machine until the module ends (the script running dry ends
    // it too); false if it came back any other way.
    bool run() {
        try {
            runMachine(m);
        } catch (const ModuleEnded&) {
            return true;
        }
        return false;
    }
};

// The attributes of count cells of row y from column from: one hex digit
// of foreground per cell on black, "[bf]" for a cell with a background.
inline std::string attrsOf(const ScreenModel& s, int y, int from, int count) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (int x = from; x < from + count; ++x) {
        uint8_t a = s.at(x, y).attr;
        if (a >> 4) {
            out += std::string("[") + digits[a >> 4] + digits[a & 0xF] + "]";
        } else {
            out.push_back(digits[a & 0xF]);
        }
    }
    return out;
}

}  // namespace zorvane::testing
