// What --node auto costs the caller who finds `held` nodes taken, a whole
// crowd claiming one after another from no node held, and a caller whose
// scan passes nodes that older doors hold (an upgrade). Each claim is a
// NodeClaim of this process, which the kernel counts as another holder, as
// it counts another door.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "files/file_names.h"
#include "setup/node_claim.h"

namespace {

using zorvane::door::NodeClaim;

// A fresh module directory beside the build (the disk under test), or
// where ZORVANE_BENCH_DIR says.
std::string freshDir() {
    const char* base = std::getenv("ZORVANE_BENCH_DIR");
    std::string templ = std::string(base != nullptr ? base : ".") + "/claim-bench-XXXXXX";
    if (::mkdtemp(templ.data()) == nullptr) std::abort();
    return templ + "/";
}

constexpr int kMaxNodes = 1000;

// The next caller's claim, and its end, with `held` nodes taken before it.
void claimWithNodesHeld(benchmark::State& state) {
    const std::string dir = freshDir();
    std::string error;
    std::vector<NodeClaim> held;
    for (int i = 0; i < state.range(0); ++i)
        held.push_back(*NodeClaim::claimLowest(dir, kMaxNodes, error));
    for (auto _ : state) {
        auto claim = NodeClaim::claimLowest(dir, kMaxNodes, error);
        if (!claim || claim->node() != state.range(0) + 1)
            state.SkipWithError("not the lowest free node");
    }
    held.clear();
    std::filesystem::remove_all(dir);
}
BENCHMARK(claimWithNodesHeld)->Arg(0)->Arg(49)->Arg(199)->Arg(499)->Unit(benchmark::kMicrosecond);

// A whole visit's use of its node: the claim, the caller's name written
// in the lock file, the end. The name's bytes are what a free node's file
// does or does not keep between visits. With 1, the name is on the disk
// before the end, as the minutes of a real visit leave it (the journal
// commits every few seconds): what a block given back then costs shows.
void visitOfOneCaller(benchmark::State& state) {
    const std::string dir = freshDir();
    const std::string path = zorvane::nodeLockPath(dir, 1);
    std::string error;
    for (auto _ : state) {
        auto claim = NodeClaim::claimLowest(dir, kMaxNodes, error);
        if (!claim || claim->node() != 1) state.SkipWithError("not node 1");
        claim->nameCaller("A Caller Of Average Length");
        if (state.range(0) == 1) {
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0 || ::fsync(fd) != 0) state.SkipWithError("cannot sync the lock file");
            ::close(fd);
        }
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(visitOfOneCaller)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A crowd of `callers` claiming one after another, all held to the end.
void crowdClaims(benchmark::State& state) {
    const std::string dir = freshDir();
    std::string error;
    for (auto _ : state) {
        std::vector<NodeClaim> held;
        for (int i = 0; i < state.range(0); ++i)
            held.push_back(*NodeClaim::claimLowest(dir, kMaxNodes, error));
        state.PauseTiming();
        held.clear();
        state.ResumeTiming();
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(crowdClaims)->Arg(50)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond);

// The next caller's claim past `held` nodes that older doors hold: an
// flock each and no mark, below a hint that says node 1 (an older door
// leaves it there), so the scan tries every one of them.
void claimPastOlderDoors(benchmark::State& state) {
    const std::string dir = freshDir();
    std::vector<int> older;
    for (int node = 1; node <= state.range(0); ++node) {
        const int fd = ::open(zorvane::nodeLockPath(dir, node).c_str(), O_RDWR | O_CREAT, 0660);
        if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) std::abort();
        older.push_back(fd);
    }
    const std::string hint = zorvane::nodeHintPath(dir);
    std::string error;
    for (auto _ : state) {
        state.PauseTiming();
        const int fd = ::open(hint.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0660);
        if (fd < 0 || ::write(fd, "1\n", 2) != 2) std::abort();
        ::close(fd);
        state.ResumeTiming();
        auto claim = NodeClaim::claimLowest(dir, kMaxNodes, error);
        if (!claim || claim->node() != state.range(0) + 1)
            state.SkipWithError("not the lowest free node");
    }
    for (int fd : older) ::close(fd);
    std::filesystem::remove_all(dir);
}
BENCHMARK(claimPastOlderDoors)->Arg(1)->Arg(49)->Arg(499)->Unit(benchmark::kMicrosecond);

}  // namespace
