// LEAGUE.INI as the sysop commands read it: with the league's own reader,
// the one High Scores and the bulletins use, and a message that says what
// to do when there is no league yet.
#pragma once

#include <string>

#include "league/league_settings.h"
#include "setup/option_values.h"

namespace zorvane::door {

// False with one line for the sysop: no league set up (and where its
// settings go), a file that cannot be read, or a setting that is wrong.
bool readLeagueSetup(const Options& options, LeagueSettings& settings, std::string& error);

}  // namespace zorvane::door
