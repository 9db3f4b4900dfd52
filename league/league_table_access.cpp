// The league commands' view of ZORVANE.LEA.
#include "league/league_table_access.h"

#include <cerrno>
#include <cstring>

#include "files/file_names.h"
#include "host/atomic_replace.h"
#include "host/file_lock.h"
#include "host/safe_open.h"

namespace zorvane {

bool lockedForLeague(const FileLock& lock, const std::string& dataDirectory, std::string& error) {
    if (lock.held()) return true;
    error = "cannot lock " + scoreLockPath(dataDirectory) + " (" + sharedFileError(lock.error()) +
            "); nothing was done";
    return false;
}

bool openLeagueTable(const std::string& dataDirectory, const LeagueSettings& settings,
                     LeagueTable& table, std::string& error) {
    std::string path = leagueTablePath(dataDirectory);
    // A command killed between its write and its rename left a temporary.
    removeStaleTemporaries(path);
    int result = loadLeagueTable(path, table);
    if (result == ENOENT) {
        table = LeagueTable{};
        table.league = settings.league;
        return true;
    }
    if (result == EBADMSG) {
        error = path + " is not a whole league table; it is left as it is";
        return false;
    }
    if (result != 0) {
        error = "cannot read " + path + ": " + std::strerror(result);
        return false;
    }
    if (table.league != settings.league) {
        error = path + " holds the league \"" + table.league + "\", the settings name \"" +
                settings.league + "\"; move it away to start the new league";
        return false;
    }
    return true;
}

}  // namespace zorvane
