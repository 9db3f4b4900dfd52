// --node auto: the lowest free node, nodes held elsewhere passed by, lock
// files from before that another account holds open replaced (and no door's
// ever), and a folder without room for locks named.
#include "setup/node_claim.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <vector>

#include "files/file_names.h"
#include "tests/support/held_by_other_account.h"
#include "tests/support/run_together.h"
#include "tests/support/temp_folder.h"

namespace zorvane::door {
namespace {

using zorvane::testing::HeldByOtherAccount;
using zorvane::testing::TempFolder;

struct stat statOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st;
}

int entriesIn(const TempFolder& folder) {
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path()))
        ++entries;
    return entries;
}

// Opens path as a process of another account could and holds its flock,
// with a read lock of the open file beside when asked (all a read-only
// descriptor allows); left open until that process ends.
bool holdReadOnly(const std::string& path, bool readLockToo) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    struct flock range {};
    range.l_type = F_RDLCK;
    range.l_whence = SEEK_SET;
    return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
           (!readLockToo || ::fcntl(fd, F_OFD_SETLK, &range) == 0);
}

// Another open file's lock of the whole file, as F_OFD_SETLK takes it.
bool lockOpenFile(int fd, short type) {
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &range) == 0;
}

TEST(NodeClaim, TakesTheLowestFreeNodeAndSkipsHeldOnes) {
    TempFolder folder;
    std::string error;
    auto first = NodeClaim::claimLowest(folder.dir(), 4, error);
    auto second = NodeClaim::claimLowest(folder.dir(), 4, error);
    ASSERT_TRUE(first && second) << error;
    EXPECT_EQ(first->node(), 1);
    EXPECT_EQ(second->node(), 2);

    // Node 3 held by someone else (another open file, as another process).
    int other = ::open(nodeLockPath(folder.dir(), 3).c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    auto third = NodeClaim::claimLowest(folder.dir(), 4, error);
    ASSERT_TRUE(third) << error;
    EXPECT_EQ(third->node(), 4);

    // All four taken.
    NodeClaim::Failure why{};
    EXPECT_FALSE(NodeClaim::claimLowest(folder.dir(), 4, error, &why));
    EXPECT_NE(error.find("all 4 nodes are busy"), std::string::npos) << error;
    EXPECT_EQ(why, NodeClaim::Failure::AllBusy);

    // A node whose visit ended is free again, and is the one taken next.
    first.reset();
    auto again = NodeClaim::claimLowest(folder.dir(), 4, error);
    ASSERT_TRUE(again) << error;
    EXPECT_EQ(again->node(), 1);
    ::close(other);
}

// The end of a claim brings the hint down, so a node let go below it is
// the next one taken.
TEST(NodeClaim, ANodeLetGoBelowTheHintIsTakenNext) {
    TempFolder folder;
    std::string error;
    auto one = NodeClaim::claimLowest(folder.dir(), 4, error);
    auto two = NodeClaim::claimLowest(folder.dir(), 4, error);
    auto three = NodeClaim::claimLowest(folder.dir(), 4, error);
    ASSERT_TRUE(one && two && three) << error;
    two.reset();
    auto next = NodeClaim::claimLowest(folder.dir(), 4, error);
    ASSERT_TRUE(next) << error;
    EXPECT_EQ(next->node(), 2);
}

// A door killed on its node cannot bring the hint down: its node is passed
// by until the nodes above it are taken, never lost, never given twice.
TEST(NodeClaim, AKilledDoorsNodeIsTakenOnceTheNodesAboveAreFull) {
    TempFolder folder;
    std::string error;
    int killed = ::open(nodeLockPath(folder.dir(), 2).c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(killed, 0);
    ASSERT_EQ(::flock(killed, LOCK_EX | LOCK_NB), 0);
    auto one = NodeClaim::claimLowest(folder.dir(), 4, error);
    auto three = NodeClaim::claimLowest(folder.dir(), 4, error);
    ASSERT_TRUE(one && three) << error;
    EXPECT_EQ(three->node(), 3);
    ::close(killed);  // the kernel lets go; no claim's end lowers the hint
    auto four = NodeClaim::claimLowest(folder.dir(), 4, error);
    auto two = NodeClaim::claimLowest(folder.dir(), 4, error);
    ASSERT_TRUE(four && two) << error;
    EXPECT_EQ(four->node(), 4) << "the hint starts above the killed node";
    EXPECT_EQ(two->node(), 2) << "the scan goes round from node 1";
    EXPECT_FALSE(NodeClaim::claimLowest(folder.dir(), 4, error));
}

// The hint only skips held nodes: one that is damaged, planted or past the
// last node makes a claim start at node 1.
TEST(NodeClaim, AHintThatIsNoNodeStartsAtOne) {
    for (const char* planted : {"", "x7\n", "0\n", "-3\n", "99999999999999\n", "5\n"}) {
        TempFolder folder;
        testing::writeBytes(nodeHintPath(folder.dir()), planted);
        std::string error;
        auto claim = NodeClaim::claimLowest(folder.dir(), 4, error);
        ASSERT_TRUE(claim) << error;
        EXPECT_EQ(claim->node(), 1) << "hint '" << planted << "'";
    }
}

// Lock files an older version made 0644, opened read-only and locked by a
// process of another account before any door tightened them (or after an
// older door had, too late), with or without a read lock of its own beside:
// each node is still had, by one claim, and the fresh files lock as the old.
TEST(NodeClaim, LockFilesAnotherAccountHoldsFromBeforeAreReplaced) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to hold locks as another account";
    if (::access("/proc/locks", R_OK) != 0) GTEST_SKIP() << "no /proc/locks to name a holder";
    const struct {
        const char* name;
        bool tightenedAfter;
        bool readLockToo;
    } cases[] = {
        {"0644 as it was left", false, false},
        {"tightened by an older door once opened", true, false},
        {"with the holder's read lock beside", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
        for (int node = 1; node <= 4; ++node) {
            const int made =
                ::open(nodeLockPath(folder.dir(), node).c_str(), O_RDWR | O_CREAT, 0644);
            ASSERT_EQ(::fchmod(made, 0644), 0);
            ::close(made);
        }
        HeldByOtherAccount holder([&] {
            bool all = true;
            for (int node = 1; node <= 4; ++node)
                all = holdReadOnly(nodeLockPath(folder.dir(), node), c.readLockToo) && all;
            return all;
        });
        ASSERT_TRUE(holder.holding());
        for (int node = 1; c.tightenedAfter && node <= 4; ++node)
            ASSERT_EQ(::chmod(nodeLockPath(folder.dir(), node).c_str(), 0640), 0);

        std::string error;
        std::vector<NodeClaim> claims;
        for (int node = 1; node <= 4; ++node) {
            auto claim = NodeClaim::claimLowest(folder.dir(), 4, error);
            ASSERT_TRUE(claim) << error;
            EXPECT_EQ(claim->node(), node);
            claims.push_back(std::move(*claim));
            const struct stat st = statOf(nodeLockPath(folder.dir(), node));
            EXPECT_EQ(st.st_mode & 07777, 0640u);
            EXPECT_EQ(st.st_uid, 0u);
        }
        EXPECT_FALSE(NodeClaim::claimLowest(folder.dir(), 4, error));
        EXPECT_NE(error.find("all 4 nodes are busy"), std::string::npos) << error;
        EXPECT_EQ(entriesIn(folder), 5) << "four node locks and the hint, nothing beside";
    }
}

// A crowd racing for nodes that another account holds from before: each
// node is given once, however the claims meet at the replacements.
TEST(NodeClaim, ACrowdGetsEachNodeHeldFromBeforeOnce) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to hold locks as another account";
    if (::access("/proc/locks", R_OK) != 0) GTEST_SKIP() << "no /proc/locks to name a holder";
    constexpr int kNodes = 4, kCallers = 8;
    TempFolder folder;
    ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
    for (int node = 1; node <= kNodes; ++node) {
        const int made = ::open(nodeLockPath(folder.dir(), node).c_str(), O_RDWR | O_CREAT, 0644);
        ASSERT_EQ(::fchmod(made, 0644), 0);
        ::close(made);
    }
    HeldByOtherAccount holder([&] {
        bool all = true;
        for (int node = 1; node <= kNodes; ++node)
            all = holdReadOnly(nodeLockPath(folder.dir(), node), false) && all;
        return all;
    });
    ASSERT_TRUE(holder.holding());
    // Every caller keeps its node until all have tried (10 s at most).
    auto* tried = static_cast<std::atomic<int>*>(::mmap(nullptr, sizeof(std::atomic<int>),
                                                        PROT_READ | PROT_WRITE,
                                                        MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(tried, MAP_FAILED);
    new (tried) std::atomic<int>(0);
    const std::vector<int> nodes = testing::runTogether(kCallers, [&](int) {
        std::string error;
        auto claim = NodeClaim::claimLowest(folder.dir(), kNodes, error);
        ++*tried;
        for (int wait = 0; *tried < kCallers && wait < 1000; ++wait) ::usleep(10'000);
        return claim ? claim->node() : 0;
    });
    ::munmap(tried, sizeof(std::atomic<int>));
    std::vector<int> given;
    for (int node : nodes)
        if (node != 0) given.push_back(node);
    std::sort(given.begin(), given.end());
    EXPECT_EQ(given, (std::vector<int>{1, 2, 3, 4}));
}

// A node a door holds is never replaced: an older door of this account or
// of the file's group (no mark, but the bits let it in), nor a door of this
// version in the group after the sysop shut the group out (its mark says it
// is a door). Root makes the group's doors; without root, this account's.
TEST(NodeClaim, NodesThatDoorsHoldAreNeverReplaced) {
    TempFolder folder;
    ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
    const bool asRoot = ::geteuid() == 0;
    const auto lockOf = [&](int node) { return nodeLockPath(folder.dir(), node); };
    const int olderDoor = ::open(lockOf(1).c_str(), O_RDWR | O_CREAT, 0660);
    ASSERT_EQ(::flock(olderDoor, LOCK_EX | LOCK_NB), 0);
    std::vector<int> held = {1};
    std::optional<HeldByOtherAccount> group;
    if (asRoot) {
        for (int node : {2, 3}) {
            const int made = ::open(lockOf(node).c_str(), O_RDWR | O_CREAT, 0660);
            ASSERT_EQ(::fchown(made, 0, testing::kOtherGid), 0);
            ASSERT_EQ(::fchmod(made, 0660), 0);
            ::close(made);
        }
        group.emplace([&] {
            auto* door = new NodeClaim(NodeClaim::claimGiven(folder.dir(), 2));  // till _exit
            const int older = ::open(lockOf(3).c_str(), O_RDWR);
            return door->held() && older >= 0 && ::flock(older, LOCK_EX | LOCK_NB) == 0;
        });
        ASSERT_TRUE(group->holding());
        ASSERT_EQ(::chmod(lockOf(2).c_str(), 0600), 0);
        held = {1, 2, 3};
    }
    std::vector<ino_t> inodes;
    for (int node : held) inodes.push_back(statOf(lockOf(node)).st_ino);

    std::string error;
    auto claim = NodeClaim::claimLowest(folder.dir(), 4, error);
    ASSERT_TRUE(claim) << error;
    EXPECT_EQ(claim->node(), static_cast<int>(held.size()) + 1);
    for (std::size_t i = 0; i < held.size(); ++i)
        EXPECT_EQ(statOf(lockOf(held[i])).st_ino, inodes[i]) << "node " << held[i];
    ::close(olderDoor);
}

// A node found free while another open file has a lock on it: a writer's
// mark is a claim putting a fresh file in its place, so the node is left to
// it; a reader's lock (which no door takes: another account's) is no reason
// to leave the node, unless a claim that may replace the file holds the hint.
TEST(NodeClaim, ANodeBeingReplacedIsLeftToItsReplacer) {
    const struct {
        const char* name;
        short lock;
        bool hintHeldElsewhere;
        bool given;     // claimGiven holds node 1
        int automatic;  // the node claimLowest takes, 0: not tried
    } cases[] = {
        {"a writer's mark", F_WRLCK, false, false, 2},
        {"a reader's lock", F_RDLCK, false, true, 1},
        {"a reader's lock, a claim holding the hint", F_RDLCK, true, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string path = nodeLockPath(folder.dir(), 1);
        const int other =
            ::open(path.c_str(), (c.lock == F_WRLCK ? O_RDWR : O_RDONLY) | O_CREAT, 0660);
        ASSERT_TRUE(lockOpenFile(other, c.lock));
        const int hint = ::open(nodeHintPath(folder.dir()).c_str(), O_RDWR | O_CREAT, 0660);
        ASSERT_TRUE(!c.hintHeldElsewhere || ::flock(hint, LOCK_EX | LOCK_NB) == 0);

        EXPECT_EQ(NodeClaim::claimGiven(folder.dir(), 1).held(), c.given);
        if (c.automatic != 0) {
            std::string error;
            auto claim = NodeClaim::claimLowest(folder.dir(), 2, error);
            ASSERT_TRUE(claim) << error;
            EXPECT_EQ(claim->node(), c.automatic);
        }
        ::close(hint);
        ::close(other);
    }
}

TEST(NodeClaim, AGivenNodeIsHeldSoAutomaticClaimsPassItBy) {
    TempFolder folder;
    NodeClaim given = NodeClaim::claimGiven(folder.dir(), 1);
    EXPECT_TRUE(given.held());
    EXPECT_EQ(given.node(), 1);
    // The BBS said node 1: a second process on it still runs, unheld.
    NodeClaim twice = NodeClaim::claimGiven(folder.dir(), 1);
    EXPECT_FALSE(twice.held());
    EXPECT_EQ(twice.node(), 1);
    std::string error;
    auto automatic = NodeClaim::claimLowest(folder.dir(), 2, error);
    ASSERT_TRUE(automatic) << error;
    EXPECT_EQ(automatic->node(), 2);
}

TEST(NodeClaim, AFolderWithoutRoomForLocksIsNamed) {
    TempFolder folder;
    std::string missing = folder.file("no-such-dir/");
    std::string error;
    NodeClaim::Failure why = NodeClaim::Failure::AllBusy;
    EXPECT_FALSE(NodeClaim::claimLowest(missing, 3, error, &why));
    EXPECT_NE(error.find("no-such-dir/ZORVANE.N1.LCK"), std::string::npos) << error;
    EXPECT_EQ(why, NodeClaim::Failure::NoLockFile) << "the sysop's fault, not a busy BBS";
    EXPECT_FALSE(NodeClaim::claimGiven(missing, 2).held());
}

}  // namespace
}  // namespace zorvane::door
