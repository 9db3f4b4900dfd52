// The queued score and the answer as bytes, and the replay of a batch.
#include "files/score_queue.h"

#include <cstring>

namespace zorvane {

namespace {

constexpr uint8_t kScoreTag[4] = {'Z', 'V', 'Q', '1'};
constexpr uint8_t kAnswerTag[4] = {'Z', 'V', 'A', '1'};
constexpr std::size_t kMaxField = 255;

void putText(std::vector<uint8_t>& out, const std::string& text) {
    const std::size_t n = std::min(text.size(), kMaxField);
    out.push_back(static_cast<uint8_t>(n));
    out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
}

bool getText(const std::vector<uint8_t>& in, std::size_t& at, std::size_t limit, std::string& out) {
    if (at >= in.size()) return false;
    const std::size_t n = in[at++];
    if (n > limit || in.size() - at < n) return false;
    out.assign(reinterpret_cast<const char*>(in.data()) + at, n);
    at += n;
    return true;
}

void putInt(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

uint32_t getInt(const std::vector<uint8_t>& in, std::size_t at, int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= static_cast<uint32_t>(in[at + i]) << (8 * i);
    return value;
}

}  // namespace

std::vector<uint8_t> encodeQueuedScore(const QueuedScore& score) {
    std::vector<uint8_t> out(std::begin(kScoreTag), std::end(kScoreTag));
    putInt(out, static_cast<uint16_t>(score.score), 2);
    putText(out, score.name);
    putText(out, score.bbsTag.substr(0, 8));
    putText(out, score.bbsName.substr(0, 40));
    return out;
}

bool decodeQueuedScore(const std::vector<uint8_t>& bytes, QueuedScore& out) {
    if (bytes.size() < 6 || bytes.size() > kMaxQueuedScoreSize ||
        std::memcmp(bytes.data(), kScoreTag, 4) != 0)
        return false;
    QueuedScore score;
    score.score = static_cast<int16_t>(static_cast<uint16_t>(getInt(bytes, 4, 2)));
    std::size_t at = 6;
    if (!getText(bytes, at, kMaxField, score.name) || !getText(bytes, at, 8, score.bbsTag) ||
        !getText(bytes, at, 40, score.bbsName) || at != bytes.size())
        return false;
    out = std::move(score);
    return true;
}

std::vector<uint8_t> encodeScoreAnswer(const ScoreAnswer& answer) {
    std::vector<uint8_t> out(std::begin(kAnswerTag), std::end(kAnswerTag));
    out.push_back(answer.kept ? 1 : 0);
    out.push_back(static_cast<uint8_t>(answer.kept ? answer.place : 0));
    out.push_back(0);
    out.push_back(0);
    putInt(out, static_cast<uint32_t>(answer.error), 4);
    const ScoreFileBytes table = serialiseScoreTable(answer.table);
    out.insert(out.end(), table.begin(), table.end());
    return out;
}

bool decodeScoreAnswer(const std::vector<uint8_t>& bytes, ScoreAnswer& out) {
    if (bytes.size() != kScoreAnswerSize || std::memcmp(bytes.data(), kAnswerTag, 4) != 0 ||
        bytes[4] > 1 || bytes[5] > ScoreTable::kPlaces || (bytes[4] == 1) != (bytes[5] != 0))
        return false;
    out.kept = bytes[4] == 1;
    out.place = bytes[5];
    out.error = static_cast<int>(getInt(bytes, 8, 4));
    out.table = parseScoreTable(bytes.data() + 12, ScoreTable::kFileSize);
    return true;
}

std::vector<ReplayedScore> replayScores(ScoreTable& table, const std::vector<QueuedScore>& scores) {
    std::vector<ReplayedScore> replayed;
    replayed.reserve(scores.size());
    for (const QueuedScore& s : scores) {
        const int place = placeScore(table, s.name, s.score);
        replayed.push_back({place, table});
    }
    return replayed;
}

}  // namespace zorvane
