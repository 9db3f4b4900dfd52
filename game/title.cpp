// The title page every visit opens with: a framed credit, a field of fruit
// names, a framed authorship line, then the logo over the field's middle.
#include "game/title.h"

#include <array>
#include <cstddef>
#include <string_view>

#include "terminal/colour_writer.h"
#include "terminal/idle.h"

namespace zorvane {

namespace {

constexpr char kFullBlock = '\xDB';
constexpr char kLowerHalf = '\xDC';
constexpr char kUpperHalf = '\xDF';

// A text put together at compile time, so that long runs of one character
// are written once and the logo can be drawn in source as a picture.
class StoredText {
  public:
    constexpr StoredText& add(std::string_view s) {
        for (char c : s) push(c);
        return *this;
    }
    constexpr StoredText& repeat(char c, int n) {
        while (n-- > 0) push(c);
        return *this;
    }
    const char* c_str() const { return bytes_.data(); }

  private:
    // The last byte stays the NUL that c_str() ends on; running into it
    // stops the compilation, not the caller.
    constexpr void push(char c) {
        if (length_ + 1 >= bytes_.size()) throw "stored text too long";
        bytes_[length_++] = c;
    }
    std::array<char, 160> bytes_{};
    std::size_t length_ = 0;
};

// The framed strips: white top and left edge, dark grey bottom and right,
// light grey where the two meet, 77 columns of grey inside.
constexpr auto kFrameTop = StoredText{}.add("@X07@X0F").repeat(kLowerHalf, 78).add("@X07\xDC\n");
constexpr auto kSecondFrameTop = StoredText{}.add("@X0F").repeat(kLowerHalf, 78).add("@X07\xDC\n");
constexpr auto kFrameBottom = StoredText{}.add("@X07\xDF@X08").repeat(kUpperHalf, 78).add("\n");
constexpr auto kLastFrameBottom = StoredText{}.add("@X07\xDF@X08").repeat(kUpperHalf, 78);

// 37 cells: first letters in blue on grey, the rest in dark blue.
constexpr std::string_view kCredit =
    "@X79P@X71resented @X79b@X71y @X79T@X71arnhollowen @X79P@X71roductions";
// 33 cells: first letters, the year and the blank after it in white.
constexpr std::string_view kAuthorship =
    "@X78(@X7FC@X78) @X7F2026 T@X78arnhollowen @X7FP@X78roductions";

constexpr auto kCreditLine =
    StoredText{}.add("@X0F\xDB@X7F").repeat(' ', 20).add(kCredit).repeat(' ', 20).add("@X08\xDB\n");
constexpr auto kAuthorshipLine = StoredText{}
                                     .add("@X0F\xDB@X7F")
                                     .repeat(' ', 22)
                                     .add(kAuthorship)
                                     .repeat(' ', 22)
                                     .add("@X08\xDB\n");

// The field repeats this cycle; each row starts where the table says.
// clang-format off
constexpr std::string_view kFruitCycle =
    "Apple\xFA" "Banana\xFA" "Melon\xFA" "Cherry\xFA" "Jewelry\xFA" "Dice\xFA" "Bell\xFA"
    "Seven\xFA" "Coin\xFA" "Bar\xFA" "RIP\xFA";
// clang-format on
static_assert(kFruitCycle.size() == 63);
constexpr int kFieldRows = 13;
constexpr int kPageWidth = 79;
// Rows 4 to 13 read on from one another; rows 14 to 16 repeat rows 10 to 12.
constexpr int kFieldStarts[kFieldRows] = {0, 16, 32, 48, 1, 17, 33, 49, 2, 18, 33, 49, 2};

constexpr StoredText fieldRow(int start) {
    StoredText row;
    for (int i = 0; i < kPageWidth; ++i)
        row.repeat(kFruitCycle[(start + i) % kFruitCycle.size()], 1);
    return row.add("\n");
}

constexpr auto makeField() {
    std::array<StoredText, kFieldRows> rows{};
    for (int i = 0; i < kFieldRows; ++i) rows[i] = fieldRow(kFieldStarts[i]);
    return rows;
}
constexpr auto kField = makeField();

// The logo, box rows 1 to 8, drawn at column 10 of rows 7 to 14:
// '#' full block, '^' upper half, '_' lower half, '[' right half, ']' left half.
// The Z stands two rows taller than the other letters and breaks through
// the top edge at box columns 8 to 13.
constexpr int kLogoRows = 8;
constexpr int kLogoWidth = 63;
constexpr std::string_view kLogoArt[kLogoRows] = {
    "#^^^^^^____  ^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^#",
    "#   #######                                                   #",
    "#      _##^ _#^^^#_ ##^^^#_ ##   ## _#^^^#_ ##_  ## ##^^^^^   #",
    "#    _##^   ##   ## ##___#^ [#] [#] ##   ## ##^#_## ##___     #",
    "#   ##^     ##   ## ## ^#_   [#_#]  ##^^^## ## ^### ##^^^     #",
    "#   ####### ^#___#^ ##   ##   ^#^   ##   ## ##   ## ##_____   #",
    "#                                                             #",
    "#_____________________________________________________________#",
};
constexpr int kLogoColumn = 10;
constexpr int kLogoTopRow = 7;

constexpr char logoGlyph(char art) {
    switch (art) {
        case '#':
            return kFullBlock;
        case '^':
            return kUpperHalf;
        case '_':
            return kLowerHalf;
        case '[':
            return '\xDE';
        case ']':
            return '\xDD';
        default:
            return ' ';
    }
}

// The first letter, box columns 5 to 11, is bright cyan; the frame and the
// other letters dark cyan.
constexpr bool inFirstLetter(int boxRow, int boxColumn) {
    bool onFrame = boxColumn == 1 || boxColumn == kLogoWidth || boxRow == kLogoRows ||
                   (boxRow == 1 && (boxColumn < 8 || boxColumn > 13));
    return !onFrame && boxColumn >= 5 && boxColumn <= 11;
}

constexpr StoredText logoRow(int boxRow) {
    StoredText row;
    row.add("@X03");
    bool bright = false;
    for (int column = 1; column <= kLogoWidth; ++column) {
        char art = kLogoArt[boxRow - 1][column - 1];
        // Blanks look the same in either colour, so only glyphs switch it.
        if (art != ' ' && inFirstLetter(boxRow, column) != bright) {
            bright = !bright;
            row.add(bright ? "@X0B" : "@X03");
        }
        row.repeat(logoGlyph(art), 1);
    }
    if (boxRow < kLogoRows) row.add("\n");
    return row;
}

constexpr auto makeLogo() {
    for (std::string_view art : kLogoArt)
        if (art.size() != kLogoWidth) throw "logo rows are 63 columns";
    std::array<StoredText, kLogoRows> rows{};
    for (int r = 1; r <= kLogoRows; ++r) rows[r - 1] = logoRow(r);
    return rows;
}
constexpr auto kLogo = makeLogo();

}  // namespace

void showTitleSequence(Host& host) {
    // The screen was cleared just before: the page starts at column 1, row 1,
    // and runs on row by row without positioning.
    writeColoured(host, kFrameTop.c_str());
    writeColoured(host, kCreditLine.c_str());
    writeColoured(host, kFrameBottom.c_str());
    for (const StoredText& row : kField) writeColoured(host, row.c_str());
    writeColoured(host, kSecondFrameTop.c_str());
    writeColoured(host, kAuthorshipLine.c_str());
    writeColoured(host, kLastFrameBottom.c_str());

    pauseFor(host, 250);

    for (int r = 0; r < kLogoRows; ++r) {
        host.hostGotoXY(kLogoColumn, kLogoTopRow + r);
        writeColoured(host, kLogo[r].c_str());
    }

    host.hostGotoXY(1, 21);
    promptEnterCentred(host);
}

}  // namespace zorvane
