// The score table against crashes and crowds: a rewrite killed at any point
// leaves the old table or the new, and nodes quitting together lose no entry.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <random>

#include "files/high_scores.h"
#include "files/score_table.h"
#include "tests/support/run_together.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_host.h"

namespace zorvane {
namespace {

using testing::readBytes;
using testing::runTogether;
using testing::TempFolder;
using testing::TestHost;

// Counters the children bump and the parent reads.
struct Shared {
    std::atomic<long> rewrites{0};
};

Shared* sharedCounters() {
    void* p =
        ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : new (p) Shared;
}

// Each entry's name spells its score, so a table torn between two versions
// shows up as a name that does not match.
ScoreTable randomTable(std::mt19937& random) {
    ScoreTable table;
    int score = static_cast<int>(random() % 30000);
    for (int i = 0; i < ScoreTable::kPlaces; ++i) {
        score -= static_cast<int>(random() % 100);
        table.scores[i] = static_cast<int16_t>(score);
        std::snprintf(table.names[i], sizeof table.names[i], "Caller scoring %d", score);
    }
    return table;
}

void expectWholeTable(const std::string& bytes, int round) {
    ASSERT_EQ(bytes.size(), 520u) << "round " << round;
    ScoreTable t = parseScoreTable(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    for (int i = 0; i < ScoreTable::kPlaces; ++i) {
        if (i > 0) {
            ASSERT_LE(t.scores[i], t.scores[i - 1]) << "round " << round << " place " << i + 1;
        }
        ASSERT_EQ(std::string(t.names[i]), "Caller scoring " + std::to_string(t.scores[i]))
            << "round " << round << " place " << i + 1;
    }
}

TEST(ScoreCrash, AKilledRewriteLeavesTheOldTableOrTheNewWhole) {
    TempFolder folder;
    std::string path = folder.file("ZORVANE.SCO");
    std::mt19937 random(2026);
    ASSERT_EQ(saveScoreTable(path, randomTable(random)), 0);
    Shared* shared = sharedCounters();
    ASSERT_NE(shared, nullptr);

    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int rounds = 0;
    for (; rounds < 300 && std::chrono::steady_clock::now() < deadline; ++rounds) {
        long before = shared->rewrites.load();
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            std::mt19937 own(static_cast<unsigned>(::getpid()));
            for (;;) {
                if (saveScoreTable(path, randomTable(own)) == 0) ++shared->rewrites;
            }
        }
        // Let the child finish one rewrite first, so every kill lands in a
        // loop that is really rewriting, however slow the disk is today.
        auto started = std::chrono::steady_clock::now();
        while (shared->rewrites.load() == before &&
               std::chrono::steady_clock::now() - started < std::chrono::seconds(2))
            ::usleep(100);
        ::usleep(static_cast<useconds_t>(random() % 4000));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        expectWholeTable(readBytes(path), rounds);
    }
    // The children really were rewriting when they died.
    EXPECT_GE(shared->rewrites.load(), rounds);
    ::munmap(shared, sizeof(Shared));
}

// Four nodes record ten scores each at the same time: the table ends as the
// best ten of all forty, so no node's rewrite undid another's.
TEST(ScoreCrash, NodesQuittingTogetherLoseNoEntry) {
    constexpr int kNodes = 4, kEach = 10;
    for (int round = 0; round < 5; ++round) {
        TempFolder folder;
        std::vector<int> codes = runTogether(kNodes, [&](int node) {
            TestHost host;
            host.setDataDirectory(folder.dir());
            host.recordOutput = false;
            for (int i = 0; i < kEach; ++i) {
                int score = 1 + i * kNodes + node;  // 1..40, all different
                host.setUser("Score " + std::to_string(score));
                host.keys("\r");
                recordScore(host, MachineConfig{}, static_cast<int16_t>(score));
            }
            return host.logLines.empty() ? 0 : 1;
        });
        for (int code : codes) EXPECT_EQ(code, 0) << "round " << round;
        std::string bytes = readBytes(folder.file("ZORVANE.SCO"));
        ScoreTable t =
            parseScoreTable(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        for (int i = 0; i < ScoreTable::kPlaces; ++i) {
            int expected = kNodes * kEach - i;
            EXPECT_EQ(t.scores[i], expected) << "round " << round << " place " << i + 1;
            EXPECT_EQ(std::string(t.names[i]), "Score " + std::to_string(expected))
                << "round " << round;
        }
    }
}

}  // namespace
}  // namespace zorvane
