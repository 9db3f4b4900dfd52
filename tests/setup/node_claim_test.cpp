// --node auto: the lowest free node, nodes held elsewhere passed by, and a
// folder without room for locks named.
#include "setup/node_claim.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/file_names.h"
#include "tests/support/temp_folder.h"

namespace zorvane::door {
namespace {

using zorvane::testing::TempFolder;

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
