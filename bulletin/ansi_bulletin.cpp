// Cells to bytes, row by row, with no cursor positioning: a BBS shows the
// file by sending it as it is, on a screen that may be taller than 24 rows.
// No byte of a cell is a control byte (the door's CP437 encoder sees to
// that), so nothing in a name can move the cursor or be left set.
#include "bulletin/ansi_bulletin.h"

#include <optional>

#include "bulletin/sauce_record.h"
#include "bulletin/screen_capture.h"
#include "host/version.h"
#include "line/encoding.h"
#include "visit/sgr.h"

namespace zorvane::door {

namespace {

bool isBlank(const Cell& cell) {
    return cell.ch == ' ' || cell.ch == 0x00;
}

uint8_t background(uint8_t attr) {
    return attr & 0x70;
}

// The last column that shows anything: a character, or a coloured blank.
int lastShownColumn(const ScreenModel& screen, int y) {
    for (int x = ScreenModel::kColumns; x >= 1; --x) {
        const Cell& cell = screen.at(x, y);
        if (!isBlank(cell) || background(cell.attr) != 0) return x;
    }
    return 0;
}

// '@' and '|' start the colour and macro codes that BBSes expand in the
// files they show (PCBoard's and Synchronet's @-codes, the pipe codes of
// Mystic, Renegade and ENiGMA), which the game prints as text. An SGR
// right after one, the same colours again, breaks such a code up and
// leaves the cells as they were.
bool startsBbsCode(uint8_t ch) {
    return ch == '@' || ch == '|';
}

}  // namespace

std::string ansiFromScreen(const ScreenModel& screen, std::string_view title,
                           std::string_view date) {
    std::string out = "\x1b[0m\x1b[2J\x1b[1;1H";
    std::optional<uint8_t> current = 0x07;
    for (int y = 1; y <= kBulletinRows; ++y) {
        const int last = lastShownColumn(screen, y);
        for (int x = 1; x <= last; ++x) {
            const Cell& cell = screen.at(x, y);
            // A blank shows only its background: its foreground can stay.
            uint8_t wanted = cell.attr;
            if (isBlank(cell) && current && background(*current) == background(wanted))
                wanted = *current;
            appendSgr(current, wanted, out);
            current = wanted;
            appendCell(cell.ch, Encoding::Cp437, out);
            if (startsBbsCode(cell.ch)) current.reset();
        }
        out += "\r\n";
    }
    out += "\x1b[0m";
    const std::size_t size = out.size();
    out += sauceTrailer({title, std::string("Zorvane ") + kVersion, date, size,
                         ScreenModel::kColumns, kBulletinRows});
    return out;
}

std::string ansiBulletin(const BulletinTable& table, std::string_view date) {
    ScreenCapture capture;
    table.drawScreen(capture);
    return ansiFromScreen(capture.screen(), table.title, date);
}

}  // namespace zorvane::door
