// --reset-scores: the high-score table back to its ten default entries, the
// old table kept as ZORVANE.SCO.bak. Done under ZORVANE.LCK, as a node
// records a score, so a caller quitting at that moment loses nothing: the
// score lands either in the old table (and its backup) or in the new one.
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "files/activity_log.h"
#include "files/file_names.h"
#include "files/score_table.h"
#include "host/atomic_replace.h"
#include "host/file_lock.h"
#include "host/safe_open.h"
#include "host/version.h"
#include "sysop/sysop_commands.h"

namespace zorvane::door {

namespace {

SysopResult failure(std::string message) {
    return {1, "", "zorvane: " + message + "\n"};
}

// Scores vanish from the callers' table: the log says when, and who did it.
void logReset(const Options& options, const std::string& what) {
    const passwd* pw = ::getpwuid(::geteuid());
    const std::string who = pw != nullptr ? pw->pw_name : "uid " + std::to_string(::geteuid());
    ActivityLog log(options.logPath(), 0, options.logFile ? Links::Follow : Links::Refuse);
    log.write(std::string(kLogPrefix) + what + " (--reset-scores by " + who + ")");
}

// The reset itself, under the table's lock.
SysopResult resetLocked(const Options& options) {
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
    // The backup is as open as the table: a sysop's umask does not shut the
    // door's group out of it.
    if (hadTable && (error = replaceAtomicallyAs(backup, path, old.data(), old.size())) != 0)
        return failure("cannot write " + backup + " (" + std::strerror(error) +
                       "); nothing is changed");
    if ((error = saveScoreTable(path, defaultScoreTable())) != 0)
        return failure("cannot write " + path + " (" + std::strerror(error) + ")");

    SysopResult result;
    std::string done = "high-score table " + path + " is reset to its ten default places";
    if (hadTable) done += "; the old one is " + backup;
    logReset(options, done);
    result.out = "The " + done + ".\n";
    return result;
}

}  // namespace

SysopResult resetScoreTable(const Options& options) {
    SysopResult result = resetLocked(options);
    // With the lock let go: the bulletins take it for themselves.
    if (result.status == 0) refreshBulletinsAfterChange(options, result);
    return result;
}

}  // namespace zorvane::door
