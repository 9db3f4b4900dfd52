// The twelve reel symbols, their pictures and labels, and the spin of one reel.
#pragma once

#include <cstdint>

#include "game/module.h"

namespace zorvane {

enum ReelSymbol : int16_t {
    kApple = 1,
    kBanana,
    kMelon,
    kCherry,
    kIce,
    kJewelry,
    kDice,
    kBell,
    kSeven,
    kCoin,
    kBar,
    kRip,
};
inline constexpr int kSymbolCount = 12;

// Stored strings, indexed by symbol 1 to 12 (index 0 unused): six picture
// rows (screen rows 9 to 14) and the label (row 16).
extern const char* const kReelPictures[kSymbolCount + 1][6];
extern const char* const kReelLabels[kSymbolCount + 1];

// First column of a reel's picture and of its label, reel 1 to 3.
constexpr int reelPictureColumn(int reel) {
    return 21 * (reel - 1) + 12;
}
constexpr int reelLabelColumn(int reel) {
    return 21 * (reel - 1) + 16;
}

// Draws symbol into window reel (picture, then label); 1 to 12 only.
void drawReel(Host& host, int reel, int16_t symbol);
// rand() % 12 + 1, stored in m.reelSymbols[reel], then drawn.
void spinReel(Module& m, int16_t reel);

}  // namespace zorvane
