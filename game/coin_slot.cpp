// Insert Coin and Quit. Counts are 16-bit, but every sum is taken in int so
// that a large setting cannot wrap a comparison into the other sign.
#include "game/coin_slot.h"

#include <algorithm>

#include "files/high_scores.h"
#include "files/node_activity.h"

namespace zorvane {

namespace {

constexpr const char* kBankBroken = "@X0FY@X07ou broke the @X0FB@X07ank!";
constexpr const char* kNotEnoughMoney = "@X0FY@X07ou don't have enough money left!";
constexpr const char* kMachineFullHead = "@X0FT@X07he maximum amount you can insert is @X0F";
constexpr const char* kMachineFullTail = "@X07!";

}  // namespace

MenuNext insertCoin(Module& m) {
    MachineState& state = m.state;
    const MachineConfig& config = m.config;
    // A negative insert size would pay coins out of the slot and make a
    // lost play a gain; it moves nothing, as a size of 0 does.
    int amount = std::max<int>(config.minimumCredit, 0);

    if (state.coinLeft >= config.maximumToWin) return showMenuNotice(m, 32, kBankBroken);
    if (amount > state.coinLeft) return showMenuNotice(m, 24, kNotEnoughMoney);
    if (state.inserted + amount > config.maximumCredit)
        return showMenuNotice(m, 22, kMachineFullHead, "%i", config.maximumCredit,
                              kMachineFullTail);

    // Both stay in 16 bits: 0 <= amount <= coinLeft, inserted + amount <= maximumCredit.
    state.coinLeft = static_cast<int16_t>(state.coinLeft - amount);
    state.inserted = static_cast<int16_t>(state.inserted + amount);
    return MenuNext::Counters;
}

void quitMachine(Module& m) {
    Host& host = m.host;
    if (m.state.coinLeft != m.config.startCredit) recordScore(host, m.config, m.state.coinLeft);

    // Bottom up to row 2: row 1 keeps the top of whatever was last shown.
    host.hostSetColour(0x00);
    for (int row = 24; row >= 2; --row) {
        host.hostGotoXY(1, row);
        host.hostSetColour(0x00);
        host.hostClearToEol();
    }
    host.hostGotoXY(1, 3);
    writeNodeActivity(host, "");
    host.hostEndModule();
}

}  // namespace zorvane
