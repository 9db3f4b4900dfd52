// Scores queued by callers who quit together: replayed in queue order they
// give what one-after-another updates give, each caller its own table; a
// burst shares its rewrites; a holder killed at any step loses no score it
// answered as saved and doubles none; what is not a queued score is left
// alone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "files/file_names.h"
#include "files/high_scores.h"
#include "files/score_queue.h"
#include "files/score_table.h"
#include "host/file_system.h"
#include "host/queue_folder.h"
#include "tests/support/recording_file_system.h"
#include "tests/support/run_together.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_host.h"

namespace zorvane {
namespace {

using testing::readBytes;
using testing::RecordingFileSystem;
using testing::runTogether;
using testing::TempFolder;
using testing::TestHost;
using testing::writeBytes;

std::string callerName(int i) {
    return "Caller " + std::to_string(i);
}

ScoreTable tableOf(const std::string& bytes) {
    return parseScoreTable(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::string bytesOf(const ScoreTable& table) {
    const ScoreFileBytes image = serialiseScoreTable(table);
    return std::string(image.begin(), image.end());
}

// Queues a caller's score as one who found the lock taken does.
std::string queueScore(const TempFolder& data, int caller, int16_t score) {
    QueuedScore queued{callerName(caller), score, "", ""};
    const std::vector<uint8_t> bytes = encodeQueuedScore(queued);
    std::string stem;
    EXPECT_EQ(QueueFolder(scoreQueuePath(data.dir())).add(bytes.data(), bytes.size(), stem), 0);
    return stem;
}

void recordAs(const TempFolder& data, int caller, int16_t score, TestHost& host) {
    host.setDataDirectory(data.dir());
    host.setUser(callerName(caller));
    host.keys("\r");
    recordScore(host, MachineConfig{}, score);
}

// The queue folder holds nothing but its gates: every job answered, read
// and removed, no temporary left beside the table.
void expectNothingLeft(const TempFolder& data) {
    for (const auto& entry : std::filesystem::directory_iterator(scoreQueuePath(data.dir()))) {
        const std::string name = entry.path().filename();
        EXPECT_TRUE(name == "GATE0.LCK" || name == "GATE1.LCK") << name;
    }
    EXPECT_FALSE(testing::exists(data.file("ZORVANE.SCO.tmp")));
}

ScoreTable ladder(int top) {
    ScoreTable t;
    for (int i = 0; i < ScoreTable::kPlaces; ++i) {
        t.scores[i] = static_cast<int16_t>(top - i);
        std::snprintf(t.names[i], sizeof t.names[i], "Old %d", top - i);
    }
    return t;
}

struct ReplayCase {
    const char* what;
    std::string start;  // ZORVANE.SCO as the batch finds it; empty: none yet
    std::vector<int16_t> scores;
};

// The callers of each row, one after another in one folder, and in another
// folder all but the last queued and the last recording them as holder:
// the files end the same, and each queued caller is answered with the
// table it saw one after another, marked where its score went in.
TEST(ScoreBatch, QueuedScoresReplayedInOrderEqualOneAfterAnother) {
    const std::vector<ReplayCase> cases = {
        {"ties go above, a score below all ten places nowhere", "", {5, 5, 0, -1, 7}},
        {"a full table: ties at the foot, scores that drop off",
         bytesOf(ladder(100)),
         {95, 50, 101, 91, 91, 90, 102}},
        {"the first queued drop off the ten by the last",
         "",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
        {"a short file is rewritten whole even by a score that places nowhere",
         bytesOf(ladder(100)).substr(0, 300),
         {-5, -7}},
        {"none places: no rewrite", bytesOf(ladder(100)), {3, 4, 2}},
    };
    for (const ReplayCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder sequential, batched;
        if (!c.start.empty()) {
            writeBytes(sequential.file("ZORVANE.SCO"), c.start);
            writeBytes(batched.file("ZORVANE.SCO"), c.start);
        }
        std::vector<std::string> seen;  // the file after each caller
        for (std::size_t i = 0; i < c.scores.size(); ++i) {
            TestHost host;
            recordAs(sequential, static_cast<int>(i), c.scores[i], host);
            seen.push_back(readBytes(sequential.file("ZORVANE.SCO")));
        }
        std::vector<std::string> stems;
        for (std::size_t i = 0; i + 1 < c.scores.size(); ++i)
            stems.push_back(queueScore(batched, static_cast<int>(i), c.scores[i]));
        RecordingFileSystem fs(batched.path());
        TestHost holder;
        recordAs(batched, static_cast<int>(c.scores.size() - 1), c.scores.back(), holder);

        EXPECT_EQ(readBytes(batched.file("ZORVANE.SCO")), seen.back());
        int rewrites = 0;
        for (const std::string& call : fs.calls)
            rewrites += call.rfind("rename ZORVANE.SCO.", 0) == 0;
        EXPECT_LE(rewrites, 1);
        for (std::size_t i = 0; i < stems.size(); ++i) {
            SCOPED_TRACE("caller " + std::to_string(i));
            std::vector<uint8_t> bytes;
            ASSERT_EQ(QueueFolder(scoreQueuePath(batched.dir()))
                          .readTaken(stems[i], bytes, kScoreAnswerSize + 1),
                      0);
            ScoreAnswer answer;
            ASSERT_TRUE(decodeScoreAnswer(bytes, answer));
            EXPECT_EQ(bytesOf(answer.table), bytesOf(tableOf(seen[i])));
            const ScoreTable before = tableOf(
                i == 0 ? (c.start.empty() ? bytesOf(defaultScoreTable()) : c.start) : seen[i - 1]);
            int place = 0;
            for (int p = 0; p < ScoreTable::kPlaces; ++p)
                if (answer.table.names[p] == callerName(static_cast<int>(i))) place = p + 1;
            EXPECT_EQ(answer.kept, place != 0 && bytesOf(before) != seen[i]);
            EXPECT_EQ(answer.place, answer.kept ? place : 0);
        }
    }
}

// A file system that kills its process at one chosen call: a holder dying
// between any two steps of its batch.
class DyingFileSystem : public FileSystem {
  public:
    explicit DyingFileSystem(int dieAt) : dieAt_(dieAt) {}
    int open(const char* p, int f, mode_t m) override { return step(), sys().open(p, f, m); }
    ssize_t pwrite(int fd, const void* d, std::size_t n, off_t o) override {
        return step(), sys().pwrite(fd, d, n, o);
    }
    int ftruncate(int fd, off_t n) override { return step(), sys().ftruncate(fd, n); }
    int fsync(int fd) override { return step(), sys().fsync(fd); }
    int close(int fd) override { return step(), sys().close(fd); }
    int rename(const char* a, const char* b) override { return step(), sys().rename(a, b); }
    int link(const char* a, const char* b) override { return step(), sys().link(a, b); }
    int unlink(const char* p) override { return step(), sys().unlink(p); }

  private:
    static FileSystem& sys() { return systemFileSystem(); }
    void step() {
        if (calls_++ == dieAt_) ::raise(SIGKILL);
    }
    int dieAt_, calls_ = 0;
};

// Each name of the table at most once: no score taken twice.
void expectNoneTwice(const ScoreTable& table) {
    std::map<std::string, int> count;
    for (const auto& name : table.names)
        if (std::string(name).rfind("Caller ", 0) == 0) {
            EXPECT_EQ(++count[name], 1) << name;
        }
}

bool inTable(const ScoreTable& table, int caller) {
    for (const auto& name : table.names)
        if (name == callerName(caller)) return true;
    return false;
}

// Four queued callers and a holder, killed at each step of its batch in
// turn: a score answered as saved is in the table, and stays there once
// the next caller has taken what was left queued; no score is there twice.
TEST(ScoreBatch, AHolderKilledAtAnyStepLosesNoSavedScoreAndDoublesNone) {
    constexpr int kQueued = 4;
    bool finished = false;
    for (int dieAt = 0; !finished && dieAt < 200; ++dieAt) {
        SCOPED_TRACE("killed at call " + std::to_string(dieAt));
        TempFolder data;
        writeBytes(data.file("ZORVANE.SCO"), bytesOf(defaultScoreTable()));
        std::vector<std::string> stems;
        for (int i = 0; i < kQueued; ++i)
            stems.push_back(queueScore(data, i, static_cast<int16_t>(10 + i)));
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            DyingFileSystem dying(dieAt);
            useFileSystem(&dying);
            TestHost holder;
            holder.recordOutput = false;
            recordAs(data, kQueued, 20, holder);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        finished = WIFEXITED(status);

        const QueueFolder queue(scoreQueuePath(data.dir()));
        std::vector<int> saved;
        for (int i = 0; i < kQueued; ++i) {
            std::vector<uint8_t> bytes;
            ScoreAnswer answer;
            if (queue.readTaken(stems[i], bytes, kScoreAnswerSize + 1) == 0 &&
                decodeScoreAnswer(bytes, answer) && answer.kept)
                saved.push_back(i);
        }
        if (finished) {
            EXPECT_EQ(saved.size(), static_cast<std::size_t>(kQueued));
        }
        ScoreTable table = tableOf(readBytes(data.file("ZORVANE.SCO")));
        expectNoneTwice(table);
        for (int i : saved) EXPECT_TRUE(inTable(table, i)) << callerName(i);

        // The next caller takes whatever is still queued, and nothing twice.
        TestHost next;
        recordAs(data, kQueued + 1, 1, next);
        table = tableOf(readBytes(data.file("ZORVANE.SCO")));
        expectNoneTwice(table);
        for (int i : saved) EXPECT_TRUE(inTable(table, i)) << callerName(i);
        for (int i = 0; i < kQueued; ++i)
            if (queue.waiting(stems[i])) ADD_FAILURE() << callerName(i) << " still queued";
    }
    EXPECT_TRUE(finished) << "the holder never got through its batch";
}

// Callers that find the lock taken all queue; once it is let go they share
// a rewrite or two: the table is the ten best of all, nothing is left in
// the queue, and each caller's screen marks its own place.
TEST(ScoreBatch, ABurstOfCallersSharesItsRewrites) {
    constexpr int kCallers = 40;
    TempFolder data;
    struct Counts {
        std::atomic<int> rewrites{0};
    };
    void* shared =
        ::mmap(nullptr, sizeof(Counts), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(shared, MAP_FAILED);
    auto* counts = new (shared) Counts;
    // The lock held until every caller has queued its score.
    const int lock = ::open(data.file("ZORVANE.LCK").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0660);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    // A process, not a thread: a thread allocating while the callers are
    // forked can leave a child waiting for ever on the allocator's lock.
    // It shares the lock's open file, so its unlock lets the lock go.
    const pid_t release = ::fork();
    ASSERT_GE(release, 0);
    if (release == 0) {
        const std::string queue = scoreQueuePath(data.dir());
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            int queued = 0;
            std::error_code ignored;
            for (const auto& e : std::filesystem::directory_iterator(queue, ignored))
                queued += e.path().extension() == ".q";
            if (queued == kCallers || std::chrono::steady_clock::now() > until) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ::flock(lock, LOCK_UN);
        ::_exit(0);
    }
    std::vector<int> codes = runTogether(kCallers, [&](int caller) {
        ::close(lock);  // the parent's, which only the parent lets go
        RecordingFileSystem fs(data.path());
        TestHost host;
        recordAs(data, caller, static_cast<int16_t>(100 + caller), host);
        for (const std::string& call : fs.calls)
            if (call.rfind("rename ZORVANE.SCO.", 0) == 0) ++counts->rewrites;
        const std::vector<int> marked = [&] {
            std::vector<int> rows;
            for (int y = 11; y <= 20; ++y)
                if (host.screen.text(y).find(callerName(caller)) != std::string::npos)
                    rows.push_back(y);
            return rows;
        }();
        // In the ten best or not, as its score says; never told otherwise.
        const bool best = caller >= kCallers - ScoreTable::kPlaces;
        if (best && marked.empty()) return 2;
        return host.logLines.empty() ? 0 : 1;
    });
    int status = 0;
    EXPECT_EQ(::waitpid(release, &status, 0), release);
    ::close(lock);
    for (int code : codes) EXPECT_EQ(code, 0);
    const ScoreTable table = tableOf(readBytes(data.file("ZORVANE.SCO")));
    for (int i = 0; i < ScoreTable::kPlaces; ++i) {
        EXPECT_EQ(table.scores[i], 100 + kCallers - 1 - i);
        EXPECT_EQ(std::string(table.names[i]), callerName(kCallers - 1 - i));
    }
    EXPECT_LT(counts->rewrites.load(), kCallers / 4);
    expectNothingLeft(data);
    ::munmap(shared, sizeof(Counts));
}

// A caller that gives up waiting takes its score back: nothing queued is
// left, nothing saved, the table shown as it stands.
TEST(ScoreBatch, AWaiterThatGivesUpWithdrawsItsScore) {
    TempFolder data;
    const int lock = ::open(data.file("ZORVANE.LCK").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0660);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    TestHost host;
    recordAs(data, 1, 50, host);
    ::close(lock);
    EXPECT_FALSE(testing::exists(data.file("ZORVANE.SCO")));
    ASSERT_EQ(host.logLines.size(), 1u);
    EXPECT_NE(host.logLines[0].find("the new score is not saved"), std::string::npos);
    for (const auto& e : std::filesystem::directory_iterator(scoreQueuePath(data.dir())))
        EXPECT_NE(e.path().extension(), ".q") << e.path();
}

// A link, a damaged job and another boot's answer nobody came for: the
// first two are left alone and logged, the last removed; the holder's own
// score is saved.
TEST(ScoreBatch, WhatIsNoQueuedScoreIsLeftAlone) {
    TempFolder data;
    const std::string queue = scoreQueuePath(data.dir());
    ASSERT_EQ(::mkdir(queue.c_str(), 0770), 0);
    writeBytes(data.file("elsewhere"),
               std::string(reinterpret_cast<const char*>(
                               encodeQueuedScore({"Planted", 999, "", ""}).data()),
                           encodeQueuedScore({"Planted", 999, "", ""}).size()));
    ASSERT_EQ(::symlink(data.file("elsewhere").c_str(), (queue + "/0000000000000001.1.q").c_str()),
              0);
    writeBytes(queue + "/0000000000000002.1.q", "garbage");
    const std::string stale = queue + "/ffffffffffffffff.1.a";
    writeBytes(stale, "old answer");
    const timespec old[2] = {{1000, 0}, {1000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, stale.c_str(), old, 0), 0);

    TestHost host;
    recordAs(data, 1, 50, host);
    const ScoreTable table = tableOf(readBytes(data.file("ZORVANE.SCO")));
    EXPECT_EQ(std::string(table.names[0]), callerName(1));
    EXPECT_EQ(std::string(table.names[1]), "Ormlecke");
    EXPECT_EQ(host.logLines.size(), 2u);
    for (const std::string& line : host.logLines)
        EXPECT_NE(line.find("is no score this door queued"), std::string::npos) << line;
    EXPECT_TRUE(std::filesystem::is_symlink(queue + "/0000000000000001.1.q"));
    EXPECT_TRUE(testing::exists(queue + "/0000000000000002.1.q"));
    EXPECT_FALSE(testing::exists(stale));
}

TEST(ScoreQueue, RecordsReadBackAndNothingElseDoes) {
    const QueuedScore score{"Anna Berg", -7, "ABC", "Anna's Board"};
    QueuedScore back;
    ASSERT_TRUE(decodeQueuedScore(encodeQueuedScore(score), back));
    EXPECT_EQ(back, score);
    ScoreAnswer answer{true, 3, 0, ladder(40)};
    const std::vector<uint8_t> bytes = encodeScoreAnswer(answer);
    ScoreAnswer read;
    ASSERT_TRUE(decodeScoreAnswer(bytes, read));
    EXPECT_TRUE(read.kept);
    EXPECT_EQ(read.place, 3);
    EXPECT_EQ(bytesOf(read.table), bytesOf(answer.table));
    // Cut short, one kind for the other, a mark without a place.
    const std::vector<uint8_t> job = encodeQueuedScore(score);
    EXPECT_FALSE(decodeQueuedScore({job.begin(), job.end() - 1}, back));
    EXPECT_FALSE(decodeScoreAnswer(job, read));
    EXPECT_FALSE(decodeQueuedScore(bytes, back));
    std::vector<uint8_t> noPlace = bytes;
    noPlace[5] = 0;
    EXPECT_FALSE(decodeScoreAnswer(noPlace, read));
    EXPECT_FALSE(decodeScoreAnswer({bytes.begin(), bytes.end() - 1}, read));
}

}  // namespace
}  // namespace zorvane
