// What one high-score update costs, alone and with 500 nodes quitting at
// the same moment, side by side in one run:
//   Bare      the floor: lock, read, write a temporary, fsync, rename
//   Previous  the update as it was: lock, scan the directory for dead
//             writers' temporaries, read, a pid-named temporary, fsync,
//             rename, fsync the directory
//   Current   the update as the door made it before the score queue, one
//             caller after another (FileLock, readWholeFile, placeScore,
//             saveScoreTable; the directory synced after the lock is let go)
//   Batched   the door's own update now (settleScore): a caller that finds
//             the lock taken queues its score, and the holder places every
//             queued score and rewrites once
// Each contended run starts N processes at one gate, each placing a score of
// its own; the figure is the time from the gate to the last one done,
// divided by N, and the table must then hold the ten best of all N. The
// directory holds the score files alone, or 2,000 other files besides.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "files/score_batch.h"
#include "files/score_table.h"
#include "host/atomic_replace.h"
#include "host/file_lock.h"
#include "host/safe_open.h"

namespace {

using namespace zorvane;

int64_t nowNs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// A fresh data directory beside the build (on the disk under test, not a
// tmpfs), or where ZORVANE_BENCH_DIR says.
std::string freshDir() {
    const char* base = std::getenv("ZORVANE_BENCH_DIR");
    std::string templ = std::string(base != nullptr ? base : ".") + "/score-bench-XXXXXX";
    if (::mkdtemp(templ.data()) == nullptr) std::abort();
    return templ + "/";
}

ScoreTable readTable(const std::string& path) {
    std::vector<uint8_t> bytes;
    readWholeFile(path, bytes, ScoreTable::kFileSize);
    return parseScoreTable(bytes.data(), bytes.size());
}

void place(ScoreTable& table, int score) {
    placeScore(table, "Caller " + std::to_string(score), static_cast<int16_t>(score));
}

// --- the updates -------------------------------------------------------

void bareUpdate(const std::string& dir, int score) {
    int lock = ::open((dir + "ZORVANE.LCK").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0660);
    ::flock(lock, LOCK_EX);
    ScoreTable table = readTable(dir + "ZORVANE.SCO");
    place(table, score);
    ScoreFileBytes image = serialiseScoreTable(table);
    std::string temp = dir + "ZORVANE.SCO.tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0660);
    if (::write(fd, image.data(), image.size()) != static_cast<ssize_t>(image.size())) std::abort();
    ::fsync(fd);
    ::close(fd);
    ::rename(temp.c_str(), (dir + "ZORVANE.SCO").c_str());
    ::close(lock);
}

void previousUpdate(const std::string& dir, int score) {
    int lock = ::open((dir + "ZORVANE.LCK").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    ::flock(lock, LOCK_EX);
    const std::string path = dir + "ZORVANE.SCO";
    // The scan every update made for dead writers' "ZORVANE.SCO.<pid>.<n>.tmp".
    if (DIR* d = ::opendir(dir.c_str())) {
        while (const dirent* entry = ::readdir(d)) {
            std::string name = entry->d_name;
            if (name.rfind("ZORVANE.SCO.", 0) == 0 && name.size() > 16 &&
                name.compare(name.size() - 4, 4, ".tmp") == 0 &&
                name.substr(12, name.size() - 16).find_first_not_of("0123456789.") ==
                    std::string::npos)
                ::unlink((dir + name).c_str());
        }
        ::closedir(d);
    }
    ScoreTable table = readTable(path);
    place(table, score);
    ScoreFileBytes image = serialiseScoreTable(table);
    struct stat st {};
    ::stat(path.c_str(), &st);
    std::string temp = path + "." + std::to_string(::getpid()) + ".0.tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    ::fchmod(fd, st.st_mode & 07777);
    if (::write(fd, image.data(), image.size()) != static_cast<ssize_t>(image.size())) std::abort();
    ::fsync(fd);
    ::close(fd);
    ::rename(temp.c_str(), path.c_str());
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::fsync(dfd);
    ::close(dfd);
    ::close(lock);
}

void currentUpdate(const std::string& dir, int score) {
    const std::string path = dir + "ZORVANE.SCO";
    {
        FileLock lock(dir + "ZORVANE.LCK");
        if (!lock.held()) {
            std::fprintf(stderr, "no lock: %s\n", sharedFileError(lock.error()));
            std::abort();
        }
        ScoreTable table = readTable(path);
        place(table, score);
        bool inPlace = false;
        if (int error = saveScoreTable(path, table, &inPlace, DirectorySync::Later); error != 0) {
            std::fprintf(stderr, "no rewrite: %s\n", sharedFileError(error));
            std::abort();
        }
    }
    syncDirectoryOf(path);
}

// Just enough of a host for settleScore: the data directory, and a log
// that must stay empty.
class BenchHost : public Host {
  public:
    explicit BenchHost(const std::string& dir) {
        std::snprintf(system_.dataDirectory, sizeof system_.dataDirectory, "%s", dir.c_str());
    }
    void hostPutChar(uint8_t) override {}
    void hostSetColour(uint8_t) override {}
    void hostGotoXY(int, int) override {}
    void hostClearToEol() override {}
    int hostPollKey() override { return 0; }
    int hostWaitKeyFrom(const char*) override { return '\r'; }
    void hostInstallHandler(int, KeyHandler, void*) override {}
    int hostReadIniValue(const char*, const char*, char* buffer, int) override {
        buffer[0] = 0;
        return 0;
    }
    void hostInterrupt(int, Registers&) override {}
    int hostRand() override { return 0; }
    const char* hostGetEnv(const char*) override { return nullptr; }
    void hostSetWindowTitle(const char*) override {}
    const CurrentUser& currentUser() const override { return user_; }
    const SystemConfig& systemConfig() const override { return system_; }
    int16_t nodeNumber() const override { return 1; }
    const char* moduleDirectory() const override { return ""; }

  protected:
    void hostWrite(std::string_view) override {}
    void hostLogLine(int, std::string_view line) override {
        std::fprintf(stderr, "log: %.*s\n", static_cast<int>(line.size()), line.data());
        std::abort();
    }

  private:
    CurrentUser user_{};
    SystemConfig system_{};
};

void batchedUpdate(const std::string& dir, int score) {
    BenchHost host(dir);
    const ScoreFileLocation at = locateScoreFile(host);
    QueuedScore mine{"Caller " + std::to_string(score), static_cast<int16_t>(score), "", ""};
    if (settleScore(host, at, mine).syncLater) syncDirectoryOf(at.path);
}

using Update = void (*)(const std::string&, int);

void prepare(const std::string& dir) {
    ScoreFileBytes image = serialiseScoreTable(defaultScoreTable());
    replaceAtomically(dir + "ZORVANE.SCO", image.data(), image.size());
}

// --- alone -------------------------------------------------------------------

void alone(benchmark::State& state, Update update) {
    const std::string dir = freshDir();
    prepare(dir);
    int score = 0;
    for (auto _ : state) update(dir, ++score % 30000);
    std::filesystem::remove_all(dir);
}

// --- N at once ---------------------------------------------------------------

struct Finish {
    std::atomic<int64_t> lastNs{0};
};

// One contended round: ms per update, and the places the table lost (and
// any file the update left behind).
std::pair<double, int> oneRound(Update update, int nodes, int others, Finish* finish) {
    const std::string dir = freshDir();
    prepare(dir);
    // A BBS data directory holds much else: message bases, user files.
    for (int i = 0; i < others; ++i)
        ::close(::creat((dir + "OTHER" + std::to_string(i)).c_str(), 0644));
    new (finish) Finish;
    int gate[2];
    if (::pipe(gate) != 0) std::abort();
    std::vector<pid_t> children;
    for (int node = 1; node <= nodes; ++node) {
        pid_t pid = ::fork();
        if (pid == 0) {
            ::close(gate[1]);
            char byte;
            (void)!::read(gate[0], &byte, 1);
            update(dir, node);
            int64_t done = nowNs(), seen = finish->lastNs.load();
            while (done > seen && !finish->lastNs.compare_exchange_weak(seen, done)) {
            }
            ::_exit(0);
        }
        children.push_back(pid);
    }
    ::close(gate[0]);
    ::usleep(200'000);  // every child at the gate
    const int64_t released = nowNs();
    ::close(gate[1]);
    for (pid_t pid : children) ::waitpid(pid, nullptr, 0);
    const double ms = static_cast<double>(finish->lastNs.load() - released) / 1e6 / nodes;
    ScoreTable table = readTable(dir + "ZORVANE.SCO");
    int lost = 0;
    for (int i = 0; i < ScoreTable::kPlaces; ++i)
        if (table.scores[i] != nodes - i) ++lost;
    // A temporary or a queued score left behind counts as lost too.
    std::error_code ignored;
    lost += std::filesystem::exists(dir + "ZORVANE.SCO.tmp") ? 1 : 0;
    for (const auto& e : std::filesystem::directory_iterator(dir + "ZORVANE.SCQ", ignored)) {
        const std::string ext = e.path().extension();
        if (ext == ".q" || ext == ".a" || ext == ".w") ++lost;
    }
    std::filesystem::remove_all(dir);
    return {ms, lost};
}

// The updates take turns round by round, so a disk that is busier
// now than a minute ago weighs on all of them alike; the medians are the
// figures.
void together(benchmark::State& state) {
    const int nodes = static_cast<int>(state.range(0));
    const int others = static_cast<int>(state.range(1));
    const struct {
        const char* name;
        Update update;
    } kinds[] = {{"Bare", bareUpdate},
                 {"Previous", previousUpdate},
                 {"Current", currentUpdate},
                 {"Batched", batchedUpdate}};
    constexpr int kKinds = sizeof kinds / sizeof kinds[0];
    auto* finish = static_cast<Finish*>(
        ::mmap(nullptr, sizeof(Finish), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    std::vector<double> ms[kKinds];
    int lost[kKinds] = {};
    for (auto _ : state) {
        for (int k = 0; k < kKinds; ++k) {
            auto [perUpdate, places] = oneRound(kinds[k].update, nodes, others, finish);
            ms[k].push_back(perUpdate);
            lost[k] += places;
        }
    }
    for (int k = 0; k < kKinds; ++k) {
        std::sort(ms[k].begin(), ms[k].end());
        state.counters[std::string(kinds[k].name) + "_ms"] = ms[k][ms[k].size() / 2];
        state.counters[std::string(kinds[k].name) + "_lost"] = lost[k];
    }
    state.counters["Current_vs_Previous"] =
        state.counters["Current_ms"] / state.counters["Previous_ms"];
    state.counters["Current_vs_Bare"] = state.counters["Current_ms"] / state.counters["Bare_ms"];
    state.counters["Batched_vs_Current"] =
        state.counters["Batched_ms"] / state.counters["Current_ms"];
    ::munmap(finish, sizeof(Finish));
}

BENCHMARK_CAPTURE(alone, Bare, bareUpdate)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->UseRealTime();
BENCHMARK_CAPTURE(alone, Previous, previousUpdate)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->UseRealTime();
BENCHMARK_CAPTURE(alone, Current, currentUpdate)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->UseRealTime();
BENCHMARK_CAPTURE(alone, Batched, batchedUpdate)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->UseRealTime();
BENCHMARK(together)
    ->Args({50, 0})
    ->Args({200, 0})
    ->Args({500, 0})
    ->Args({500, 2000})
    ->ArgNames({"nodes", "other_files"})
    ->Iterations(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
