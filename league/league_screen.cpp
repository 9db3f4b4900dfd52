// The league screen. Names and BBS names go out through hostPrintf, never
// the colour writer, so "@X4F" in a name is shown as typed; the packet and
// table readers have already refused control bytes in them.
#include "league/league_screen.h"

#include <cerrno>
#include <cstring>

#include "files/file_names.h"
#include "files/score_screen.h"
#include "files/score_table.h"
#include "host/file_lock.h"
#include "host/version.h"
#include "league/league_settings.h"
#include "terminal/colour_writer.h"

namespace zorvane {

namespace {

// '#' above the places' last digit, Name, BBS and Score over their columns.
constexpr const char* kHeader =
    "   @X0F#@X07  @X0FN@X07ame                                "
    "@X0FB@X07BS                            @X0FS@X07core";

// Two blanks, then 76 rule characters in dark grey (4 x 19).
// clang-format off
constexpr const char* kRule =
    "  @X08"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4";
// clang-format on

constexpr const char* kPlaceFormat = "\n  %2i. ";
constexpr const char* kNameFormat = "%-35.35s ";
constexpr const char* kBbsFormat = "%-29.29s ";
constexpr const char* kScoreFormat = "%6i";

}  // namespace

void drawLeagueScreen(Host& host, const LeagueTable& table) {
    drawScoreTitle(host);
    // The league's name under the title, centred on the 80 columns.
    int column = 41 - static_cast<int>(table.league.size() + 1) / 2;
    host.hostGotoXY(column < 1 ? 1 : column, 7);
    host.hostSetColour(0x0F);
    host.hostPrintf("%s", printableName(table.league).c_str());

    host.hostGotoXY(1, 8);
    writeColoured(host, kHeader);
    host.hostGotoXY(1, 9);
    writeColoured(host, kRule);

    // As on the BBS's own table, place k lands on row 10 + k.
    host.hostGotoXY(1, 10);
    for (std::size_t k = 1; k <= kLeaguePlaces; ++k) {
        host.hostSetColour(0x07);
        host.hostPrintf(kPlaceFormat, static_cast<int>(k));
        if (k > table.best.size()) continue;
        const LeagueEntry& entry = table.best[k - 1];
        host.hostSetColour(0x0F);
        host.hostPrintf(kNameFormat, printableName(entry.name).c_str());
        host.hostSetColour(0x07);
        host.hostPrintf(kBbsFormat, printableName(entry.bbs).c_str());
        host.hostSetColour(0x0B);
        host.hostPrintf(kScoreFormat, entry.score);
    }

    host.hostGotoXY(1, 22);
    writeColoured(host, kRule);
    host.hostGotoXY(1, 23);
    promptEnterCentred(host);
}

void showLeagueScores(Host& host) {
    // Only a league that is set up has a page: the settings read as one.
    const std::string settingsPath = leagueSettingsPath(host.moduleDirectory());
    LeagueSettings settings;
    std::string why;
    bool missing = false;
    if (!readLeagueSettings(settingsPath, settings, why, &missing)) {
        if (!missing)
            host.hostLogOnce(0, "%s%s is no league (%s), so High Scores shows no league page",
                             kLogPrefix, settingsPath.c_str(), why.c_str());
        return;
    }
    if (takeEnterUnseen(host)) return;  // a key flood: not even read
    std::string path = leagueTablePath(dataDirectory(host));
    LeagueTable table;
    int error;
    {
        FileLock lock(scoreLockPath(host));
        error = loadLeagueTable(path, table);
    }
    // No table yet (no import has run): the league is shown empty.
    if (error != 0 && error != ENOENT)
        host.hostLog(0, "%sCannot read %s (%s), the league is shown empty", kLogPrefix,
                     path.c_str(), error == EBADMSG ? "not a league table" : std::strerror(error));
    if (error != 0) table = LeagueTable{};
    drawLeagueScreen(host, table);
}

}  // namespace zorvane
