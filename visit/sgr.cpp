// Attribute to SGR: foreground 30-37, bright as bold 1, background 40-47,
// bit 7 as blink 5.
#include "visit/sgr.h"

namespace zorvane::door {

namespace {

constexpr uint8_t kBright = 0x08;
constexpr uint8_t kBlink = 0x80;
constexpr uint8_t kAfterReset = 0x07;

int foreground(uint8_t attr) {
    return attr & 0x07;
}
int background(uint8_t attr) {
    return (attr >> 4) & 0x07;
}

void addParameter(std::string& params, int value) {
    if (!params.empty()) params.push_back(';');
    params += std::to_string(value);
}

}  // namespace

int ansiColour(int pc) {
    static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return kAnsi[pc & 0x07];
}

void appendSgr(std::optional<uint8_t> from, uint8_t to, std::string& out) {
    if (from && *from == to) return;
    std::string params;
    uint8_t base = from.value_or(kAfterReset);
    bool turnsOff =
        !from || ((base & kBright) && !(to & kBright)) || ((base & kBlink) && !(to & kBlink));
    if (turnsOff) {
        addParameter(params, 0);
        base = kAfterReset;
    }
    if ((to & kBright) && !(base & kBright)) addParameter(params, 1);
    if ((to & kBlink) && !(base & kBlink)) addParameter(params, 5);
    if (foreground(to) != foreground(base)) addParameter(params, 30 + ansiColour(foreground(to)));
    if (background(to) != background(base)) addParameter(params, 40 + ansiColour(background(to)));
    out += "\x1b[";
    out += params;
    out.push_back('m');
}

}  // namespace zorvane::door
