// --reset-scores: the high-score table back to its ten default entries, the
// old table kept as ZORVANE.SCO.bak. Done under ZORVANE.LCK, as a node
// records a score, so a caller quitting at that moment loses nothing: the
// score lands either in the old table (and its backup) or in the new one.
#include <cerrno>
#include <cstring>
#include <vector>

#include "files/file_names.h"
#include "files/score_table.h"
#include "host/atomic_replace.h"
#include "host/file_lock.h"
#include "host/safe_open.h"
#include "sysop/sysop_commands.h"

namespace zorvane::door {

namespace {

SysopResult failure(std::string message) {
    return {1, "", "zorvane: " + message + "\n"};
}

}  // namespace

SysopResult resetScoreTable(const Options& options) {
    const std::string dir = options.dataDirectory();
    const std::string path = scoreFilePath(dir);
    const std::string backup = scoreBackupPath(dir);
    FileLock lock(scoreLockPath(dir));
    // A node holds the lock only for a rewrite; one that keeps it past the
    // lock's bound is stuck, and the table is left to it.
    if (!lock.held())
        return failure("cannot lock " + scoreLockPath(dir) + " (" + std::strerror(lock.error()) +
                       "); nothing is changed");
    removeStaleTemporaries(path);

    std::vector<uint8_t> old;
    int error = readWholeFile(path, old, ScoreTable::kFileSize);
    if (error != 0 && error != ENOENT)
        return failure("cannot read " + path + " (" + std::strerror(error) +
                       "); nothing is changed");
    const bool hadTable = error == 0;
    if (hadTable && (error = replaceAtomically(backup, old.data(), old.size())) != 0)
        return failure("cannot write " + backup + " (" + std::strerror(error) +
                       "); nothing is changed");
    if ((error = saveScoreTable(path, defaultScoreTable())) != 0)
        return failure("cannot write " + path + " (" + std::strerror(error) + ")");

    SysopResult result;
    result.out = "The high-score table " + path + " is reset";
    result.out += hadTable ? "; the old one is " + backup + ".\n" : ".\n";
    return result;
}

}  // namespace zorvane::door
