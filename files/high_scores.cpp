// The two high-score commands: each holds ZORVANE.LCK while it reads (and
// rewrites) the table, never while the caller reads the screen.
#include "files/high_scores.h"

#include <cstring>

#include "files/score_screen.h"
#include "files/score_table.h"
#include "host/shared_file.h"
#include "host/version.h"

namespace zorvane {

void showScores(Host& host) {
    ScoreTable table;
    {
        FileLock lock(scoreLockPath(host));
        table = loadScoreFile(host, scoreFilePath(host)).table;
    }
    drawScoreScreen(host, table, 0);
}

void recordScore(Host& host, const MachineConfig& config, int16_t score) {
    std::string path = scoreFilePath(host);
    ScoreTable table;
    int place;
    {
        // Held from the read to the rewrite, not while the caller reads.
        FileLock lock(scoreLockPath(host));
        // A node killed mid-rewrite leaves its temporary file; clear them
        // here, where no other writer can be busy with one.
        if (lock.held()) removeStaleTemporaries(path);
        LoadedTable loaded = loadScoreFile(host, path);
        table = loaded.table;
        // The caller sees the screen clear and the title while the place is
        // found and the file rewritten; the output is only buffered, so it
        // does not hold the lock up.
        drawScoreTitle(host);
        place = placeScore(table, scoreName(host.currentUser(), config.aliasMode), score);
        if (loaded.writable) {
            int error = saveScoreTable(path, table);
            if (error != 0)
                host.hostLog(0, "Zorvane %s : Cannot rewrite %s (%s), the new score is not saved",
                             kVersion, path.c_str(), std::strerror(error));
        }
    }
    drawScoreTable(host, table, place < ScoreTable::kPlaces ? place + 1 : 0);
}

}  // namespace zorvane
