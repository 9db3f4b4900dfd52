// The high-score screen. Names go out through hostPrintf, never the colour
// writer, so a caller named "@X4F" is shown as typed.
#include "files/score_screen.h"

#include <cstddef>

#include "host/caller_name.h"
#include "terminal/colour_writer.h"

namespace zorvane {

namespace {

// "High Scores" in block letters, rows 1 to 6, in the colour the menu left.
// clang-format off
constexpr const char* kTitleRows[] = {
    "            \xDB   \xDB                 \xDC\xDF\xDF\xDF\xDC\n",
    "            \xDB   \xDB         \xDB       \xDB\n",
    "            \xDB \xDF \xDB \xDF \xDC\xDF\xDF\xDC\xDB \xDB\xDC\xDC\xDC     "
        "\xDF\xDF\xDF\xDC \xDC\xDF\xDF\xDC \xDC\xDF\xDF\xDC \xDB\xDC\xDF\xDC \xDC\xDF\xDF\xDC \xDC\xDF\xDF\xDF\n",
    "            \xDB   \xDB \xDB \xDB  \xDC\xDB \xDB  \xDB    "
        "\xDC   \xDB \xDB  \xDC \xDB  \xDB \xDB    \xDB\xDF\xDF\xDF  \xDF\xDF\xDC\n",
    "            \xDF   \xDF \xDF  \xDF\xDF \xDB \xDF  \xDF     "
        "\xDF\xDF\xDF   \xDF\xDF   \xDF\xDF  \xDF     \xDF\xDF\xDF \xDF\xDF\xDF\n",
    "                    \xDF\xDC\xDC\xDC\xDF",
};

constexpr const char* kHeader =
    "             @X0F#@X07  @X0FN@X07ame                                      @X0FS@X07core";

// 12 blanks, then 52 rule characters in dark grey (4 x 13).
constexpr const char* kRule =
    "            @X08"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4";
// clang-format on

constexpr const char* kMarker = "@X84*";

void printableName(const char* name, char (&out)[ScoreTable::kNameSize]) {
    std::size_t i = 0;
    for (; i + 1 < sizeof out && name[i] != '\0'; ++i) out[i] = printableNameByte(name[i]);
    out[i] = '\0';
}
constexpr int kMarkerColumn = 64;
constexpr int kFirstPlaceRow = 11;

}  // namespace

char printableNameByte(char c) {
    return c == '\n' || c == '\r' || c == '\f' || isEightBitControl(static_cast<unsigned char>(c))
               ? '?'
               : c;
}

std::string printableName(std::string_view name) {
    std::string out(name);
    for (char& c : out) c = printableNameByte(c);
    return out;
}

void drawScoreTitle(Host& host) {
    clearScreen(host);
    for (const char* row : kTitleRows) writeColoured(host, row);
}

void drawScoreHeader(Host& host) {
    host.hostGotoXY(1, 8);
    writeColoured(host, kHeader);
    host.hostGotoXY(1, 9);
    writeColoured(host, kRule);
}

void drawScoreFooter(Host& host) {
    host.hostGotoXY(1, 22);
    writeColoured(host, kRule);
    host.hostGotoXY(1, 23);
    promptEnterCentred(host);
}

void drawScoreTable(Host& host, const ScoreTable& table, int markedPlace) {
    drawScoreHeader(host);

    // Each place starts with a line feed, so place k lands on row 10 + k.
    host.hostGotoXY(1, 10);
    for (int k = 1; k <= ScoreTable::kPlaces; ++k) {
        host.hostSetColour(0x07);
        host.hostPrintf("\n            %2i. ", k);
        char name[ScoreTable::kNameSize];
        printableName(table.names[k - 1], name);
        host.hostSetColour(0x0F);
        host.hostPrintf("%-35s ", name);
        host.hostSetColour(0x0B);
        host.hostPrintf("%11i", table.scores[k - 1]);
    }

    if (markedPlace >= 1 && markedPlace <= ScoreTable::kPlaces) {
        host.hostGotoXY(kMarkerColumn, kFirstPlaceRow + markedPlace - 1);
        writeColoured(host, kMarker);
    }

    drawScoreFooter(host);
}

void drawScoreScreen(Host& host, const ScoreTable& table, int markedPlace) {
    drawScoreTitle(host);
    drawScoreTable(host, table, markedPlace);
}

}  // namespace zorvane
