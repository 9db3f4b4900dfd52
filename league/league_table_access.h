// Opening ZORVANE.LEA for a league command: under the score table's lock,
// with every reason not to go on spelt out for the sysop.
#pragma once

#include <string>

#include "host/file_lock.h"
#include "league/league_settings.h"
#include "league/league_table.h"

namespace zorvane {

// Loads the data directory's league table, or starts an empty one for the
// settings' league. False with error when the file is there but is not a
// table of this league: it is then left for the sysop to look at.
// Whether a command may go on: it changes ZORVANE.LEA only with the lock
// in hand; otherwise error says why, and the sysop's next run will do.
bool lockedForLeague(const FileLock& lock, const std::string& dataDirectory, std::string& error);

bool openLeagueTable(const std::string& dataDirectory, const LeagueSettings& settings,
                     LeagueTable& table, std::string& error);

}  // namespace zorvane
