// The twelve reel pictures and their labels, as stored: CP437 bytes with
// colour codes, each picture row 15 cells wide and each label 7.
#include "game/reels.h"

namespace zorvane {

const char* const kReelPictures[kSymbolCount + 1][6] = {
    {},
    // Apple
    {
        "@X6E       @X68\xC9       @X0F",
        "@X6E    @X62\xDC@X25  @X2A\xFA  @X62\xDC    @X0F",
        "@X6E   @X22  @X2A\xFA \xFA \xFA  @X6E   @X0F",
        "@X6E   @X22 @X2A\xFA  \xFA  \xFA @X6E   @X0F",
        "@X6E   @X62\xDF@X25 @X2A\xFA \xFA \xFA @X62\xDF   @X0F",
        "@X6E     @X62\xDF\xDF\xDF\xDF\xDF     @X0F",
    },
    // Banana
    {
        "@X77           @X70\xDA   @X0F",
        "@X77         @X7E\xDC\xDB\xDB\xDC  @X0F",
        "@X77       @X7E\xDC\xDB\xDB\xDB\xDB\xDF  @X0F",
        "@X77     @X7E\xDC\xDB\xDB\xDB\xDB\xDF    @X0F",
        "@X77  @X7E\xDC\xDB\xDB\xDB\xDB\xDB\xDF      @X0F",
        "@X77   @X7E\xDF\xDF\xDF         @X0F",
    },
    // Melon
    {
        "@X19               @X0F",
        "@X19               @X0F",
        "@X19  @X12\xDB@X14\xDB@X4C\xFA@X14\xDB@X4C\xFA@X14\xDB"
        "@X4C\xFA@X14\xDB@X4C\xFA@X14\xDB@X12\xDB  @X0F",
        "@X19   @X12\xDF@X24\xDF@X4C \xFA \xFA @X24\xDF@X12\xDF   @X0F",
        "@X19     @X12\xDF\xDF\xDF\xDF\xDF     @X0F",
        "@X19               @X0F",
    },
    // Cherry
    {
        "@X22\xDB\xDB\xDB\xDB\xDB\xDB\xDB@X26\xDC@X22\xDB\xDB\xDB\xDB\xDB\xDB\xDB@X0F",
        "@X22\xDB\xDB\xDB\xDB\xDB\xDB@X26\xDC\xDF\xDC@X22\xDB\xDB\xDB\xDB\xDB\xDB@X0F",
        "@X22\xDB\xDB\xDB@X24\xDC\xDC@X26\xDC\xDF@X22\xDB@X26\xDF\xDC@X22\xDB\xDB\xDB\xDB\xDB@X0F",
        "@X22\xDB\xDB@X24\xDB\xDB\xDB\xDB@X22\xDB\xDB\xDB@X26\xDF@X24\xDC\xDC@X22\xDB\xDB\xDB@X0F",
        "@X22\xDB\xDB @X24\xDF\xDF @X22\xDB\xDB @X24\xDB\xDB\xDB\xDB@X22\xDB\xDB@X0F",
        "@X22\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB  @X24\xDF\xDF @X22\xDB\xDB@X0F",
    },
    // Ice
    {
        "@X57      \xDC\xDC\xDC      @X0F",
        "@X57    \xDC@X7F\xFA \xFA \xFA@X57\xDC    @X0F",
        "@X57    @X56\xDF@X6F     @X56\xDF    @X0F",
        "@X57     @X56\xDF@X06\xDB\xDB\xDB@X56\xDF     @X0F",
        "@X57      @X56\xDF@X06\xDB@X56\xDF      @X0F",
        "@X57       @X56\xDF       @X0F",
    },
    // Jewelry
    {
        "@X18 @X1E\xDC  \xDC  \xDC  \xDC  \xDC @X0F",
        "@X18 @X0E\xDB@X1E  @X0E\xDB@X1E\xDC @X0E\xDB@X1E \xDC@X0E\xDB@X1E  @X0E\xDB@X18 @X0F",
        "@X18 @X0E\xDB@X1E\xDC  \xDF\xDF@X0E\xDB@X1E\xDF\xDF  \xDC@X0E\xDB@X18 @X0F",
        "@X18  @X1E\xDF@X0E\xDB@X1E\xDC\xDC\xDC@X0E\xDB@X1E\xDC\xDC\xDC@X0E\xDB@X1E\xDF  @X0F",
        "@X18       @X0E\xDB@X1E       @X0F",
        "@X18     @X1E\xDF\xDF\xDF\xDF\xDF     @X0F",
    },
    // Dice
    {
        "@X3F               @X0F",
        "@X3F   @X30\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB   @X0F",
        "@X3F   @X30\xBA \xFE   \xFE \xBA   @X0F",
        "@X3F   @X30\xBA \xFE   \xFE \xBA   @X0F",
        "@X3F   @X30\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC   @X0F",
        "@X3F               @X0F",
    },
    // Bell
    {
        "@X07       \xDA\xC4      @X0F",
        "     @X0E\xDC\xDB\xDB\xDB\xDC     @X0F",
        "    @X0E\xDB\xDB\xDB\xDB\xDB\xDB\xDB    @X0F",
        "   @X0E\xDE\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDD   @X0F",
        "   @X0E\xDF\xDF@X7E\xDF@X0E\xDF\xDF\xDF\xDF\xDF\xDF   @X0F",
        "    @X07\xDF\xDF         @X0F",
    },
    // Seven
    {
        "@X77    @X75\xDC\xDC\xDC\xDC\xDC\xDC\xDC    @X0F",
        "@X77    @X75\xDF     \xDB    @X0F",
        "@X77         @X75\xDB     @X0F",
        "@X77        @X75\xDB      @X0F",
        "@X77       @X75\xDB       @X0F",
        "@X77       @X75\xDF       @X0F",
    },
    // Coin
    {
        "@X77               @X0F",
        "@X77    @X7E\xDC@X4E\xDB@X0E\xDB\xDF\xDB\xDB@X7E\xDC    @X0F",
        "@X77   @X0E\xDB\xDB \xDC \xDC\xDC\xDB\xDB@X77   @X0F",
        "@X77   @X0E\xDB\xDB\xDC\xDC \xDC \xDB\xDB@X77   @X0F",
        "@X77   @X7E\xDF@X0E\xDB\xDC\xDC \xDC\xDC\xDB@X7E\xDF   @X0F",
        "@X77     @X7E\xDF\xDF\xDF\xDF\xDF     @X0F",
    },
    // Bar
    {
        "@X0F\xDC\xDC\xDC   \xDC\xDC\xDC   \xDC\xDC ",
        "@X0F\xDB  \xDB \xDB   \xDB \xDB  \xDB",
        "@X0F\xDB\xDC\xDC\xDF \xDB\xDC\xDC\xDC\xDB \xDB\xDC\xDC\xDF",
        "@X0F\xDB  \xDB \xDB   \xDB \xDB  \xDB",
        "@X0F\xDB  \xDB \xDB   \xDB \xDB  \xDB",
        "@X0F\xDF\xDF\xDF  \xDF   \xDF \xDF  \xDF",
    },
    // R.I.P.
    {
        "@X4F       \xDC       @X0F",
        "@X4F    \xDC\xDC\xDC\xDB\xDC\xDC\xDC    @X0F",
        "@X4F       \xDB       @X0F",
        "@X4F       \xDB       @X0F",
        "@X4F       \xDF       @X0F",
        "@X4F     R.I.P.    @X0F",
    },
};

const char* const kReelLabels[kSymbolCount + 1] = {
    nullptr,       "@X7F Apple ", "@X7FBanana ", "@X7F Melon ", "@X7FCherry ",
    "@X7F  Ice  ", "@X7FJewelry", "@X7F Dice  ", "@X7F Bell  ", "@X7F Seven ",
    "@X7F Coin  ", "@X7F  Bar  ", "@X7F R.I.P.",
};

}  // namespace zorvane
