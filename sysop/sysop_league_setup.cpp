// Reading LEAGUE.INI for the sysop commands.
#include "sysop/sysop_league_setup.h"

#include "files/file_names.h"

namespace zorvane::door {

bool readLeagueSetup(const Options& options, LeagueSettings& settings, std::string& error) {
    const std::string path = leagueSettingsPath(options.moduleDir);
    std::string why;
    bool missing = false;
    if (readLeagueSettings(path, settings, why, &missing)) return true;
    if (missing)
        error = "no league is set up: " + path +
                " does not exist; write the league's settings there (see \"A league across "
                "BBSes\" in the README, /usr/share/doc/zorvane/README.md)";
    else
        error = path + ": " + why;
    return false;
}

}  // namespace zorvane::door
