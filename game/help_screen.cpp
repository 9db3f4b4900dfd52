// The pay table screen behind the Help item: 22 stored lines, each 79 cells
// wide so none wraps, then the Enter prompt on row 23.
#include "game/help_screen.h"

#include "terminal/colour_writer.h"

namespace zorvane {

// Borders in dark grey: each line either ends in "@X08\xB3" or sets no
// colour at all, so the next line's first border cell is dark grey too.
const char* const kHelpLines[kHelpLineCount] = {
    // header top
    "@X08\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF\n",
    // column headers
    "\xB3 @X0FC@X07ombination             @X08\xB3 @X0FM@X07ultiplier @X08\xB3 @X0FC"
    "@X07ombination             @X08\xB3 @X0FM@X07ultiplier @X08\xB3\n",
    // body top: corners, not T-pieces, at its ends
    "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF\n",
    // Apple and Dice, two of a kind
    "\xB3 @X62 APPLE @X0F @X62 APPLE @X0F @X08\xFE\xFE\xFE\xFE\xFE\xFE\xFE       @X0F\xABx     "
    "@X08\xB3 @X30 DICE  @X0F @X30 DICE  @X0F @X08\xFE\xFE\xFE\xFE\xFE\xFE\xFE       @X0F6x     "
    "@X08\xB3\n",
    // three of a kind
    "\xB3 @X62 APPLE @X0F @X62 APPLE @X0F @X62 APPLE @X0F       1x     @X08\xB3 @X30 DICE  @X0F "
    "@X30 DICE  @X0F @X30 DICE  @X0F       7x     @X08\xB3\n",
    "\xB3                                      \xB3                                      \xB3\n",
    // Banana and Bell, two of a kind
    "\xB3 @X7EBANANA @X0F @X7EBANANA @X0F @X08\xFE\xFE\xFE\xFE\xFE\xFE\xFE       @X0F1x     "
    "@X08\xB3  @X0EBELL    BELL   @X08\xFE\xFE\xFE\xFE\xFE\xFE\xFE       @X0F7x     @X08\xB3\n",
    // three of a kind
    "\xB3 @X7EBANANA @X0F @X7EBANANA @X0F @X7EBANANA @X0F       2x     @X08\xB3  "
    "@X0EBELL    BELL    BELL         @X0F8x     @X08\xB3\n",
    "\xB3                                      \xB3                                      \xB3\n",
    // Melon and Seven, two of a kind
    "\xB3 @X14 MELON @X0F @X14 MELON @X0F @X08\xFE\xFE\xFE\xFE\xFE\xFE\xFE       @X0F2x     "
    "@X08\xB3 @X75 SEVEN @X0F @X75 SEVEN @X0F @X08\xFE\xFE\xFE\xFE\xFE\xFE\xFE       @X0F8x     "
    "@X08\xB3\n",
    // three of a kind
    "\xB3 @X14 MELON @X0F @X14 MELON @X0F @X14 MELON @X0F       3x     @X08\xB3 @X75 SEVEN @X0F "
    "@X75 SEVEN @X0F @X75 SEVEN @X0F       9x     @X08\xB3\n",
    "\xB3                                      \xB3                                      \xB3\n",
    // Cherry and Coin, two of a kind
    "\xB3 @X24CHERRY @X0F @X24CHERRY @X0F @X08\xFE\xFE\xFE\xFE\xFE\xFE\xFE       @X0F3x     "
    "@X08\xB3 @X70 COIN  @X0F @X70 COIN  @X0F @X08\xFE\xFE\xFE\xFE\xFE\xFE\xFE       @X0F9x     "
    "@X08\xB3\n",
    // three of a kind
    "\xB3 @X24CHERRY @X0F @X24CHERRY @X0F @X24CHERRY @X0F       4x     @X08\xB3 @X70 COIN  @X0F "
    "@X70 COIN  @X0F @X70 COIN  @X0F      10x     @X08\xB3\n",
    "\xB3                                      \xB3                                      \xB3\n",
    // Ice and Bar, two of a kind
    "\xB3 @X58  @X57ICE  @X0F @X57  ICE  @X0F @X08\xFE\xFE\xFE\xFE\xFE\xFE\xFE       @X0F4x     "
    "@X08\xB3   @X0FBAR     BAR   @X08\xFE\xFE\xFE\xFE\xFE\xFE\xFE      @X0F10x     @X08\xB3\n",
    // three of a kind
    "\xB3 @X58  @X57ICE  @X0F @X57  ICE  @X0F @X57  ICE  @X0F       5x     @X08\xB3   "
    "@X0FBAR     BAR     BAR        11x     @X08\xB3\n",
    "\xB3                                      \xB3                                      \xB3\n",
    // Jewelry and R.I.P., two of a kind
    "\xB3 @X1EJEWELRY@X0F @X1EJEWELRY@X0F @X08\xFE\xFE\xFE\xFE\xFE\xFE\xFE       @X0F5x     "
    "@X08\xB3 @X4FR.I.P. @X0F @X4FR.I.P. @X0F @X08\xFE\xFE\xFE\xFE\xFE\xFE\xFE   @X07*"
    "@X0EBANKRUPT@X07* @X08\xB3\n",
    // three of a kind
    "\xB3 @X1EJEWELRY@X0F @X1EJEWELRY@X0F @X1EJEWELRY@X0F       6x     @X08\xB3 @X4FR.I.P. @X0F "
    "@X4FR.I.P. @X0F @X4FR.I.P. @X0F   @X07*@X0EBANKRUPT@X07* @X08\xB3\n",
    "\xB3                                      \xB3                                      \xB3\n",
    // bottom
    "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9\n",
};

void showHelpScreen(Host& host) {
    if (takeEnterUnseen(host)) return;
    host.hostPrintf("\f");
    // No positioning: each line's "\n" takes the cursor to the next row, and
    // after the last one it stands at column 1 of row 23.
    for (const char* line : kHelpLines) writeColoured(host, line);
    promptEnterCentred(host);
}

}  // namespace zorvane
