// The score queue's two sides. A caller that finds ZORVANE.LCK free holds
// it: it takes the queue and places its own score after those waiting. One
// that finds it taken queues its score and waits for the lock shared, so
// that all whom a holder has answered go on at once; one whose score is
// still queued then waits for the lock exclusive and makes the next batch.
// A holder goes on taking what was queued meanwhile, for a few rounds, so
// that few are left queued when it lets go.
#include "files/score_batch.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#include "files/bbs_score_table.h"
#include "files/file_names.h"
#include "files/score_screen.h"
#include "host/atomic_replace.h"
#include "host/queue_folder.h"
#include "host/safe_open.h"
#include "host/version.h"

namespace zorvane {

namespace {

// A waiter stops waiting after kLockQueueMs at most: a taken score nobody
// has come for in four times that will never be.
constexpr int64_t kStaleJobSeconds = 4 * kLockQueueMs / 1000;
// Each taken job's file stays open until its answer: a round takes this
// many at most, well inside the descriptors a process may have.
constexpr std::size_t kMaxJobsARound = 256;

// Beside the lock, so that BBSes sharing one table by the sysop's link
// share its queue too.
QueueFolder queueBeside(const ScoreFileLocation& at) {
    return QueueFolder(scoreQueuePath(at.lockPath.substr(0, at.lockPath.rfind('/') + 1)));
}

struct Job {
    std::string stem;  // empty: the holder's own score, never queued
    QueuedScore score;
    int fd = -1;  // its file, open for the answer
};

// Whatever answers were not written: their waiters find their scores taken
// and unanswered, and are shown no save.
void closeJobs(std::vector<Job>& jobs) {
    for (Job& job : jobs)
        if (job.fd >= 0) {
            QueueFolder::drop(job.fd);
            job.fd = -1;
        }
}

// Every score queued, in queue order, each marked taken; what is not a
// score this door queued (a damaged file, a link, another account's file)
// is left where it is. The marks are synced before the table is replaced:
// after a power cut no score can be taken twice.
std::vector<Job> takeQueued(Host& host, const QueueFolder& queue) {
    std::vector<Job> jobs;
    std::vector<std::string> stems;
    if (const int error = queue.list(stems, kStaleJobSeconds); error != 0) {
        host.hostLogOnce(0, "%sCannot read %s (%s), the scores queued there wait", kLogPrefix,
                         queue.path().c_str(), sharedFileError(error));
        return jobs;
    }
    std::vector<uint8_t> bytes;
    for (const std::string& stem : stems) {
        Job job{stem, {}};
        const int error = queue.readWaiting(stem, bytes, kMaxQueuedScoreSize + 1, &job.fd);
        if (error == ENOENT) continue;  // withdrawn meanwhile
        if (error != 0 || !decodeQueuedScore(bytes, job.score)) {
            if (job.fd >= 0) QueueFolder::drop(job.fd);
            host.hostLogOnce(0, "%s%s/%s.q is no score this door queued (%s), left alone",
                             kLogPrefix, queue.path().c_str(), stem.c_str(),
                             error != 0 ? sharedFileError(error) : "not a queued score");
            continue;
        }
        if (queue.take(stem) == 0)
            jobs.push_back(std::move(job));
        else
            QueueFolder::drop(job.fd);
        if (jobs.size() >= kMaxJobsARound) break;
    }
    if (!jobs.empty()) queue.sync();
    return jobs;
}

// One round's scores placed on table (as it stands in the file) and the
// table rewritten once; each job's answer, once that rewrite is durable.
// What the holder's own job (own, when among them) is to be shown.
struct Round {
    bool changed = false;   // a table was rewritten
    bool answered = false;  // a waiter was answered
    ScoreAnswer own;
};

Round placeRound(Host& host, const ScoreFileLocation& at, bool locked, std::vector<Job>& jobs,
                 std::size_t own, LoadedTable& loaded) {
    std::vector<QueuedScore> scores;
    std::vector<BbsScore> bbsScores;
    for (const Job& job : jobs) {
        scores.push_back(job.score);
        if (!job.score.bbsTag.empty())
            bbsScores.push_back(
                {job.score.bbsTag, job.score.bbsName, job.score.name, job.score.score});
    }
    ScoreTable table = loaded.table;
    const std::vector<ReplayedScore> replayed = replayScores(table, scores);
    bool placed = false;
    for (const ReplayedScore& r : replayed) placed = placed || r.place < ScoreTable::kPlaces;
    // Scores that place nowhere leave a whole table as it is: no rewrite,
    // so a crowd of callers quitting does not queue on the disk.
    int error = 0;
    bool renamed = false;
    if (loaded.writable && (placed || !loaded.asWritten)) {
        // Rewritten in place only under the lock: it is not atomic.
        bool inPlace = false;
        error = saveScoreTable(at.path, table, locked ? &inPlace : nullptr, DirectorySync::Later);
        renamed = error == 0;
        if (error != 0)
            host.hostLog(0, "%sCannot rewrite %s (%s), the new score is not saved", kLogPrefix,
                         at.path.c_str(), sharedFileError(error));
        else if (inPlace)
            host.hostLog(0,
                         "%s%s rewritten in place: its directory takes no new "
                         "file, so the atomic replace was not possible",
                         kLogPrefix, at.path.c_str());
    }
    // A door server's callers enter their own BBS's ten best too, under the
    // same lock, whether or not the overall table took the score.
    Round round;
    const bool bbsRenamed = recordBbsScores(host, bbsScores);
    round.changed = renamed || bbsRenamed;
    round.answered = jobs.size() > (own < jobs.size() ? 1u : 0u);
    // No waiter is told its score is saved before the rename is durable.
    if (round.changed && round.answered) syncDirectoryOf(at.path);

    auto answerFor = [&](std::size_t i) {
        ScoreAnswer answer;
        answer.kept = renamed && replayed[i].place < ScoreTable::kPlaces;
        answer.place = answer.kept ? replayed[i].place + 1 : 0;
        answer.error = error;
        // A score that could not be kept is not shown as kept: the table as
        // it stands.
        answer.table = renamed ? replayed[i].after : loaded.table;
        return answer;
    };
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        if (i == own) continue;
        const std::vector<uint8_t> bytes = encodeScoreAnswer(answerFor(i));
        QueueFolder::answer(jobs[i].fd, bytes.data(), bytes.size());
        jobs[i].fd = -1;
    }
    closeJobs(jobs);
    if (own < jobs.size()) round.own = answerFor(own);
    if (renamed) loaded = {table, true, true};
    return round;
}

// A holder goes on taking what was queued while it worked, a round at a
// time, for as long as this: far inside the kLockWaitMs its waiters allow
// a lock that does not move.
constexpr int kMaxRounds = 8;
constexpr int64_t kMaxHoldUs = 100'000;

// The holder's batch: the table read once, the queue taken (none without a
// queue) with the holder's own score in its place, one rewrite a round.
// The waiters of a round wait on that round's gate, held exclusive from
// before it is taken until its answers are written; the next round's gate
// is had before this one is let go, so that a waiter queued too late for
// one round finds the next one's held, and is answered in it.
SettledScore holdBatch(Host& host, const ScoreFileLocation& at, const QueueFolder* queue,
                       FileLock* lock, const std::string& ownStem, const QueuedScore& mine) {
    const int64_t started = lockClockUs();
    int k = 0;
    std::unique_ptr<FileLock> gate[2];
    // No folder yet, no waiter either: no gate.
    if (queue != nullptr && lock != nullptr && queue->exists())
        gate[0] = std::make_unique<FileLock>(queue->gatePath(0));
    std::vector<Job> jobs = queue != nullptr ? takeQueued(host, *queue) : std::vector<Job>{};
    std::size_t own = jobs.size();
    for (std::size_t i = 0; i < jobs.size(); ++i)
        if (!ownStem.empty() && jobs[i].stem == ownStem) own = i;
    if (own == jobs.size()) {
        // Never queued: placed after those that were.
        if (!ownStem.empty() && queue != nullptr) queue->withdraw(ownStem);
        jobs.push_back(Job{"", mine});
    }
    LoadedTable loaded = loadLocatedTable(host, at, true);
    // The caller sees the screen clear and the title while the places are
    // found and the file rewritten; the output is only buffered, so it does
    // not hold the lock up.
    drawScoreTitle(host);
    const Round first = placeRound(host, at, lock != nullptr, jobs, own, loaded);
    if (!ownStem.empty() && queue != nullptr) queue->remove(ownStem);
    bool changed = first.changed, answered = first.answered;
    for (int round = 1; gate[k] && gate[k]->held() && loaded.writable; ++round) {
        gate[1 - k] = std::make_unique<FileLock>(queue->gatePath(1 - k));
        gate[k].reset();  // this round's waiters go on
        k = 1 - k;
        if (!gate[k]->held() || round >= kMaxRounds || lockClockUs() - started > kMaxHoldUs) break;
        jobs = takeQueued(host, *queue);
        if (jobs.empty()) break;
        const Round next = placeRound(host, at, true, jobs, jobs.size(), loaded);
        changed = changed || next.changed;
        answered = answered || next.answered;
    }
    // The table's lock first: those still queued find it free when the last
    // gate opens, and one of them makes the next batch.
    if (lock != nullptr) lock->release();
    gate[k].reset();
    return {first.own.table, first.own.place, changed, changed && !answered};
}

enum class JobState { Waiting, Answered, Unanswered };

// Where a queued score stands: an answer is written only once the table is
// durable and never changed, and a waiting job only ever becomes taken.
JobState lookAtJob(const QueueFolder& queue, const std::string& stem, ScoreAnswer& answer) {
    std::vector<uint8_t> bytes;
    const int error = queue.readTaken(stem, bytes, kScoreAnswerSize + 1);
    if (error == 0 && decodeScoreAnswer(bytes, answer)) return JobState::Answered;
    if (error == ENOENT && queue.waiting(stem)) return JobState::Waiting;
    return JobState::Unanswered;
}

SettledScore shownAnswer(Host& host, const ScoreFileLocation& at, const QueueFolder& queue,
                         const std::string& stem, const ScoreAnswer& answer) {
    queue.remove(stem);
    drawScoreTitle(host);
    if (answer.error != 0)
        host.hostLog(0, "%sCannot rewrite %s (%s), the new score is not saved", kLogPrefix,
                     at.path.c_str(), sharedFileError(answer.error));
    return {answer.table, answer.place, false, false};
}

// The table as it stands, unmarked: for a score that is not saved, or not
// known to be.
SettledScore shownAsItStands(Host& host, const ScoreFileLocation& at) {
    LoadedTable loaded = loadLocatedTable(host, at, false);
    drawScoreTitle(host);
    return {loaded.table, 0, false, false};
}

// Taken and unanswered while no holder is at work (this caller holds the
// lock): the one that took the score ended before it answered. Whether the
// score went in is not known, so it is not shown as saved.
SettledScore lostHolder(Host& host, const ScoreFileLocation& at, const QueueFolder& queue,
                        const std::string& stem) {
    queue.remove(stem);
    host.hostLog(0,
                 "%sThe node that took this score for %s ended before it answered, the score "
                 "is not shown as saved",
                 kLogPrefix, at.path.c_str());
    return shownAsItStands(host, at);
}

// The wait ended before the score was placed (its limit, or a signal): the
// score is taken back first, unless a holder has it already, whose answer
// then goes unread; then, as for any caller who cannot have the lock, the
// table as it stands, unmarked.
SettledScore gaveUp(Host& host, const ScoreFileLocation& at, const QueueFolder& queue,
                    const std::string& stem, const FileLock& lock) {
    const bool taken = queue.withdraw(stem) == ENOENT;
    if (taken) queue.remove(stem);
    if (mayWriteScores(host, at.lockPath, lock, "the new score is not saved"))
        host.hostLog(0, "%sCannot lock %s (%s), the new score is not saved", kLogPrefix,
                     at.lockPath.c_str(), sharedFileError(lock.error()));
    return shownAsItStands(host, at);
}

// A queued score: answered in a round of the holder at work, found by
// waiting on that round's gate; or, once no holder is at work (the table's
// lock is free), this caller's own batch.
SettledScore waitForAnswer(Host& host, const ScoreFileLocation& at, const QueueFolder& queue,
                           const std::string& stem, const QueuedScore& mine, FileLock& lock,
                           int64_t started) {
    FileLock gates[2] = {{queue.gatePath(0), FileLock::IfFree{}},
                         {queue.gatePath(1), FileLock::IfFree{}}};
    gates[0].release();
    gates[1].release();
    ScoreAnswer answer;
    for (int look = 0;; ++look) {
        FileLock& gate = gates[look % 2];
        if (gate.waitUntilFree(started) != 0) return gaveUp(host, at, queue, stem, gate);
        JobState state = lookAtJob(queue, stem, answer);
        if (state == JobState::Answered) return shownAnswer(host, at, queue, stem, answer);
        // Twice through both gates unanswered, with the table's lock taken:
        // no holder of the queue has it, but some other program, which is
        // waited for as before.
        const bool stuck = look >= 3;
        if (lock.takeIfFree() || (stuck && lock.wait(LockMode::Exclusive, started) == 0)) {
            // No holder at work: what is found now is so.
            state = lookAtJob(queue, stem, answer);
            if (state == JobState::Answered) return shownAnswer(host, at, queue, stem, answer);
            if (state == JobState::Waiting) return holdBatch(host, at, &queue, &lock, stem, mine);
            return lostHolder(host, at, queue, stem);
        }
        if (stuck) return gaveUp(host, at, queue, stem, lock);
    }
}

}  // namespace

bool mayWriteScores(Host& host, const std::string& lockPath, const FileLock& lock,
                    const char* consequence) {
    if (lock.held()) return true;
    const int error = lock.error();
    if (error != ETIMEDOUT && error != ELOOP && error != EINVAL && error != EISDIR) return true;
    host.hostLog(0, "%sCannot lock %s (%s), %s", kLogPrefix, lockPath.c_str(),
                 sharedFileError(error), consequence);
    return false;
}

LoadedTable loadLocatedTable(Host& host, const ScoreFileLocation& at, bool mayCreate) {
    if (at.refused) return {defaultScoreTable(), false};
    return loadScoreFile(host, at.path, mayCreate);
}

SettledScore settleScore(Host& host, const ScoreFileLocation& at, const QueuedScore& mine) {
    const QueueFolder queue = queueBeside(at);
    const int64_t started = lockClockUs();
    FileLock lock(at.lockPath, FileLock::IfFree{});
    if (lock.held()) return holdBatch(host, at, &queue, &lock, "", mine);
    if (lock.error() != EWOULDBLOCK) {
        // No lock file to be had at all: alone, with nothing queued, as
        // before; a lock that is a link or no file: nothing written.
        if (mayWriteScores(host, at.lockPath, lock, "the new score is not saved"))
            return holdBatch(host, at, nullptr, nullptr, "", mine);
        return shownAsItStands(host, at);
    }
    // Taken: the score goes in the queue for whoever makes the next batch.
    std::string stem;
    const std::vector<uint8_t> bytes = encodeQueuedScore(mine);
    const int error = queue.add(bytes.data(), bytes.size(), stem);
    if (error == 0) return waitForAnswer(host, at, queue, stem, mine, lock, started);
    // A queue that cannot be used leaves the score to this node's own turn.
    host.hostLogOnce(0, "%sCannot queue a score in %s (%s), it waits for the lock", kLogPrefix,
                     queue.path().c_str(), sharedFileError(error));
    if (lock.wait(LockMode::Exclusive, started) == 0)
        return holdBatch(host, at, &queue, &lock, "", mine);
    mayWriteScores(host, at.lockPath, lock, "the new score is not saved");
    return shownAsItStands(host, at);
}

}  // namespace zorvane
