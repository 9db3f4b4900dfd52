// The BBS's own page. Names go out through hostPrintf, never the colour
// writer, so "@X4F" in a name is shown as typed; the file's reader has
// already refused control bytes in them.
#include "files/bbs_score_screen.h"

#include <cerrno>
#include <cstring>

#include "files/score_screen.h"
#include "host/version.h"
#include "terminal/colour_writer.h"

namespace zorvane {

void drawBbsScoreScreen(Host& host, const BbsTable& table) {
    drawScoreTitle(host);
    // The BBS's name under the title, centred on the 80 columns.
    const int column = 41 - static_cast<int>(table.name.size() + 1) / 2;
    host.hostGotoXY(column < 1 ? 1 : column, 7);
    host.hostSetColour(0x0F);
    host.hostPrintf("%s", printableName(table.name).c_str());

    drawScoreHeader(host);
    // As on the overall table, place k lands on row 10 + k; a place the BBS
    // has not filled yet shows its number only.
    host.hostGotoXY(1, 10);
    for (std::size_t k = 1; k <= kBbsTablePlaces; ++k) {
        host.hostSetColour(0x07);
        host.hostPrintf("\n            %2i. ", static_cast<int>(k));
        if (k > table.best.size()) continue;
        host.hostSetColour(0x0F);
        host.hostPrintf("%-35s ", printableName(table.best[k - 1].name).c_str());
        host.hostSetColour(0x0B);
        host.hostPrintf("%11i", table.best[k - 1].score);
    }
    drawScoreFooter(host);
}

void showBbsScores(Host& host) {
    const std::string_view tag = host.memberBbsTag();
    if (tag.empty()) return;
    if (takeEnterUnseen(host)) return;  // a key flood: not even read
    const SystemConfig& system = host.systemConfig();
    const std::string path = bbsTablesPath(std::string(
        system.dataDirectory, ::strnlen(system.dataDirectory, sizeof system.dataDirectory)));
    // Replaced whole on every update: a read needs no lock.
    BbsTables tables;
    const int error = loadBbsTables(path, tables);
    if (error != 0 && error != ENOENT)
        host.hostLog(0, "%sCannot read %s (%s), the BBS's table is shown empty", kLogPrefix,
                     path.c_str(),
                     error == EBADMSG ? "not a table of BBS scores" : std::strerror(error));
    BbsTable table;
    if (const BbsTable* found = error == 0 ? tables.find(tag) : nullptr) table = *found;
    if (table.name.empty()) table.name = std::string(host.memberBbsName());
    if (table.name.empty()) table.name = std::string(tag);
    drawBbsScoreScreen(host, table);
}

}  // namespace zorvane
