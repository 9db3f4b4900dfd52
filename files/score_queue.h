// What a quitting caller who finds ZORVANE.LCK taken leaves in ZORVANE.SCQ
// for the lock's holder, and what the holder hands back: the caller's own
// table, as it stood right after its score went in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/score_table.h"

namespace zorvane {

struct QueuedScore {
    std::string name;  // as the caller's record gives it (255 bytes at most)
    int16_t score = 0;
    // A door server's caller: its member BBS, whose ten best take the
    // score too; empty otherwise.
    std::string bbsTag, bbsName;
    bool operator==(const QueuedScore&) const = default;
};

struct ScoreAnswer {
    // The score stands in the table, saved, at place (1-10); otherwise the
    // table is the one as it stands, unmarked.
    bool kept = false;
    int place = 0;
    // The errno of a rewrite that failed, for the caller's own log.
    int error = 0;
    ScoreTable table;
};

inline constexpr std::size_t kMaxQueuedScoreSize = 320;
inline constexpr std::size_t kScoreAnswerSize = 12 + ScoreTable::kFileSize;
// An answer is written over its job's bytes and must cover them.
static_assert(kScoreAnswerSize > kMaxQueuedScoreSize);

// Fixed little-endian records with a tag of their own, so one kind is never
// read as the other; false for anything else (a damaged or planted file).
std::vector<uint8_t> encodeQueuedScore(const QueuedScore& score);
bool decodeQueuedScore(const std::vector<uint8_t>& bytes, QueuedScore& out);
std::vector<uint8_t> encodeScoreAnswer(const ScoreAnswer& answer);
bool decodeScoreAnswer(const std::vector<uint8_t>& bytes, ScoreAnswer& out);

// Places the scores on table one after another, in queue order; for each,
// its place (0-9, or 10 for none) and the table right after it: exactly
// what each would have seen had they quit one after another.
struct ReplayedScore {
    int place = ScoreTable::kPlaces;
    ScoreTable after;
};
std::vector<ReplayedScore> replayScores(ScoreTable& table, const std::vector<QueuedScore>& scores);

}  // namespace zorvane
