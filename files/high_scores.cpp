// The two high-score commands: each holds ZORVANE.LCK while it reads (and
// rewrites) the table, never while the caller reads the screen. A lock that
// another program holds too long, or a link or FIFO in its place, is logged
// and the table is read as it stands, nothing written: the file is replaced
// whole, so a read needs no lock. A lock file that cannot be made at all (a
// read-only or missing directory) leaves the writes to fail on their own.
#include "files/high_scores.h"

#include <cerrno>

#include "files/bbs_score_table.h"
#include "files/score_screen.h"
#include "files/score_table.h"
#include "files/table_watch.h"
#include "host/atomic_replace.h"
#include "host/file_lock.h"
#include "host/safe_open.h"
#include "host/version.h"
#include "terminal/colour_writer.h"

namespace zorvane {

namespace {

// Whether the table may be written: with the lock, or where there is no
// lock file to be had but nothing else in its way either.
bool mayWrite(Host& host, const std::string& lockPath, const FileLock& lock,
              const char* consequence) {
    if (lock.held()) return true;
    const int error = lock.error();
    if (error != ETIMEDOUT && error != ELOOP && error != EINVAL && error != EISDIR) return true;
    host.hostLog(0, "%sCannot lock %s (%s), %s", kLogPrefix, lockPath.c_str(),
                 sharedFileError(error), consequence);
    return false;
}

// The table of a file whose link was refused: the default one, never
// written.
LoadedTable loadLocated(Host& host, const ScoreFileLocation& at, bool mayCreate) {
    if (at.refused) return {defaultScoreTable(), false};
    return loadScoreFile(host, at.path, mayCreate);
}

}  // namespace

void showScores(Host& host) {
    // Under a key flood the table is not even read: a caller's flood must
    // not take the score lock from the nodes whose callers quit.
    if (takeEnterUnseen(host)) return;
    const ScoreFileLocation at = locateScoreFile(host);
    ScoreTable table;
    {
        FileLock lock(at.lockPath);
        const bool writing = mayWrite(host, at.lockPath, lock, "the table is shown as it stands");
        table = loadLocated(host, at, writing).table;
    }
    drawScoreScreen(host, table, 0);
}

void recordScore(Host& host, const MachineConfig& config, int16_t score) {
    const ScoreFileLocation at = locateScoreFile(host);
    const std::string& path = at.path;
    ScoreTable table, asItStands;
    int place;
    bool kept = false;
    bool renamed = false;
    bool bbsRenamed = false;
    {
        // Held from the read to the rewrite, not while the caller reads.
        FileLock lock(at.lockPath);
        const bool writing = mayWrite(host, at.lockPath, lock, "the new score is not saved");
        LoadedTable loaded = loadLocated(host, at, writing);
        table = asItStands = loaded.table;
        // The caller sees the screen clear and the title while the place is
        // found and the file rewritten; the output is only buffered, so it
        // does not hold the lock up.
        drawScoreTitle(host);
        place = placeScore(table, scoreName(host.currentUser(), config.aliasMode), score);
        // A score that places nowhere leaves a whole table as it is: no
        // rewrite, so a crowd of callers quitting does not queue on the disk.
        const bool changed = place < ScoreTable::kPlaces || !loaded.asWritten;
        if (writing && loaded.writable && changed) {
            // Rewritten in place only under the lock: it is not atomic.
            bool inPlace = false;
            int error =
                saveScoreTable(path, table, lock.held() ? &inPlace : nullptr, DirectorySync::Later);
            renamed = error == 0;
            kept = renamed && place < ScoreTable::kPlaces;
            if (error != 0)
                host.hostLog(0, "%sCannot rewrite %s (%s), the new score is not saved", kLogPrefix,
                             path.c_str(), sharedFileError(error));
            else if (inPlace)
                host.hostLog(0,
                             "%s%s rewritten in place: its directory takes no new "
                             "file, so the atomic replace was not possible",
                             kLogPrefix, path.c_str());
        }
        // A door server's caller enters the own BBS's ten best too, under
        // the same lock, whether or not the overall table took the score.
        const std::string name(scoreName(host.currentUser(), config.aliasMode));
        if (writing) bbsRenamed = recordBbsScore(host, name, score);
    }
    // The rename made durable once the next node has the lock.
    if (renamed || bbsRenamed) {
        syncDirectoryOf(path);
        tellTableChanged(host);
    }
    // A score that could not be kept is not shown as kept: the caller sees
    // the table as it stands, and the log has said why.
    if (kept)
        drawScoreTable(host, table, place + 1);
    else
        drawScoreTable(host, asItStands, 0);
}

}  // namespace zorvane
