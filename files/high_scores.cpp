// The two high-score commands: each holds ZORVANE.LCK while it reads (and
// rewrites) the table, never while the caller reads the screen; callers who
// quit together share one rewrite (files/score_batch). A lock that
// another program holds too long, or a link or FIFO in its place, is logged
// and the table is read as it stands, nothing written: the file is replaced
// whole, so a read needs no lock. A lock file that cannot be made at all (a
// read-only or missing directory) leaves the writes to fail on their own.
#include "files/high_scores.h"

#include "files/bbs_score_table.h"
#include "files/score_batch.h"
#include "files/score_screen.h"
#include "files/score_table.h"
#include "files/table_watch.h"
#include "host/atomic_replace.h"
#include "host/file_lock.h"
#include "terminal/colour_writer.h"

namespace zorvane {

void showScores(Host& host) {
    // Under a key flood the table is not even read: a caller's flood must
    // not take the score lock from the nodes whose callers quit.
    if (takeEnterUnseen(host)) return;
    const ScoreFileLocation at = locateScoreFile(host);
    ScoreTable table;
    {
        FileLock lock(at.lockPath);
        const bool writing =
            mayWriteScores(host, at.lockPath, lock, "the table is shown as it stands");
        table = loadLocatedTable(host, at, writing).table;
    }
    drawScoreScreen(host, table, 0);
}

void recordScore(Host& host, const MachineConfig& config, int16_t score) {
    const ScoreFileLocation at = locateScoreFile(host);
    QueuedScore mine;
    mine.name = scoreName(host.currentUser(), config.aliasMode);
    mine.score = score;
    if (!host.memberBbsTag().empty()) {
        mine.bbsTag = host.memberBbsTag();
        mine.bbsName = host.memberBbsName().substr(0, kMaxBbsTableName);
    }
    // Held from the read to the rewrite (this caller's, or the one a holder
    // made of the queue), not while the caller reads.
    const SettledScore settled = settleScore(host, at, mine);
    // The rename made durable once the next node has the lock.
    if (settled.syncLater) syncDirectoryOf(at.path);
    if (settled.changed) tellTableChanged(host);
    // A score that could not be kept is not shown as kept: the caller sees
    // the table as it stands, and the log has said why.
    drawScoreTable(host, settled.shown, settled.marked);
}

}  // namespace zorvane
