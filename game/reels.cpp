// One reel's draw and the drawing of a symbol into its window; the pictures
// themselves are in reel_art.cpp.
#include "game/reels.h"

#include "terminal/colour_writer.h"

namespace zorvane {

namespace {

constexpr int kPictureTopRow = 9;
constexpr int kPictureRows = 6;
constexpr int kLabelRow = 16;

bool validReel(int reel) {
    return reel >= 1 && reel <= 3;
}
bool validSymbol(int symbol) {
    return symbol >= 1 && symbol <= kSymbolCount;
}

}  // namespace

void drawReel(Host& host, int reel, int16_t symbol) {
    if (!validReel(reel) || !validSymbol(symbol)) return;
    // No clearing first: every row covers all 15 cells of the window and the
    // label all 7 of its opening, so the new symbol hides the old one.
    for (int k = 0; k < kPictureRows; ++k) {
        host.hostGotoXY(reelPictureColumn(reel), kPictureTopRow + k);
        writeColoured(host, kReelPictures[symbol][k]);
    }
    host.hostGotoXY(reelLabelColumn(reel), kLabelRow);
    writeColoured(host, kReelLabels[symbol]);
}

void spinReel(Module& m, int16_t reel) {
    if (!validReel(reel)) return;
    // Taken unsigned so that even a host whose rand() went negative cannot
    // store a symbol outside 1 to 12.
    unsigned draw = static_cast<unsigned>(m.host.hostRand());
    auto symbol = static_cast<int16_t>(draw % kSymbolCount + 1);
    m.reelSymbols[reel] = symbol;
    drawReel(m.host, reel, symbol);
}

}  // namespace zorvane
