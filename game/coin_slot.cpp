// Insert Coin and Quit. Counts are 16-bit, but every sum is taken in int so
// that a large setting cannot wrap a comparison or a count into the other sign.
#include "game/coin_slot.h"

#include <algorithm>

#include "files/node_activity.h"
#include "files/score_table.h"

namespace zorvane {

namespace {

constexpr const char* kBankBroken = "@X0FY@X07ou broke the @X0FB@X07ank!";
constexpr const char* kNotEnoughMoney = "@X0FY@X07ou don't have enough money left!";
constexpr const char* kMachineFullHead = "@X0FT@X07he maximum amount you can insert is @X0F";
constexpr const char* kMachineFullTail = "@X07!";

int16_t saturated(int value) {
    return static_cast<int16_t>(
        std::clamp(value, static_cast<int>(INT16_MIN), static_cast<int>(INT16_MAX)));
}

}  // namespace

MenuNext insertCoin(Module& m) {
    MachineState& state = m.state;
    const MachineConfig& config = m.config;
    int amount = config.minimumCredit;

    if (state.coinLeft >= config.maximumToWin) return showMenuNotice(m, 32, kBankBroken);
    if (amount > state.coinLeft) return showMenuNotice(m, 24, kNotEnoughMoney);
    if (state.inserted + amount > config.maximumCredit)
        return showMenuNotice(m, 22, kMachineFullHead, "%i", config.maximumCredit,
                              kMachineFullTail);

    // Only a negative setting could push either count past 16 bits here.
    state.coinLeft = saturated(state.coinLeft - amount);
    state.inserted = saturated(state.inserted + amount);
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
