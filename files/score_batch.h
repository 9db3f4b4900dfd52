// Callers who quit together share one read, one rewrite and one fsync of
// ZORVANE.SCO. A caller who finds ZORVANE.LCK taken queues its score in
// ZORVANE.SCQ, then waits for the lock as before; whoever holds it takes
// every score queued, places them in queue order, rewrites the table once
// and only then answers each waiter with its own table: the one it would
// have seen had they quit one after another in that order. A waiter that
// finds its answer shows it and lets the lock go at once.
//
// The order a crash can see: the scores are marked taken (and the marks
// synced) before the table is replaced, and answered only once the replace
// is durable, so a holder killed at any point leaves each score in the
// table once or not at all, and none shown as saved that is not.
#pragma once

#include <string>

#include "files/score_queue.h"
#include "files/score_table.h"
#include "host/file_lock.h"
#include "host/host.h"

namespace zorvane {

// Whether the table may be written: with the lock, or where there is no
// lock file to be had but nothing else in its way either. Says why not in
// the log, with consequence.
bool mayWriteScores(Host& host, const std::string& lockPath, const FileLock& lock,
                    const char* consequence);

// The table at, or the default one (never written) when its link was
// refused.
LoadedTable loadLocatedTable(Host& host, const ScoreFileLocation& at, bool mayCreate);

struct SettledScore {
    ScoreTable shown;
    int marked = 0;          // 1-10: where the caller's score was saved; 0: not saved
    bool changed = false;    // this caller rewrote a table (its watch is to hear of it)
    bool syncLater = false;  // the rewrite's directory is to be synced, the lock let go
};

// Records mine, alone or with the callers queued beside it; what the caller
// is to see. The screen's title is drawn once the table is read, as before.
SettledScore settleScore(Host& host, const ScoreFileLocation& at, const QueuedScore& mine);

}  // namespace zorvane
