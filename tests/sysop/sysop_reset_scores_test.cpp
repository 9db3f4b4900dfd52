// --reset-scores: it waits for a node holding the lock, changes nothing past
// the lock's bound, and leaves an unreadable table alone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>

#include "files/score_table.h"
#include "sysop/sysop_commands.h"
#include "tests/support/temp_folder.h"

namespace zorvane::door {
namespace {

using namespace std::chrono_literals;
using zorvane::testing::readBytes;
using zorvane::testing::TempFolder;
using zorvane::testing::writeBytes;

std::string tableBytes(const ScoreTable& table) {
    ScoreFileBytes image = serialiseScoreTable(table);
    return std::string(image.begin(), image.end());
}

// A table with one caller's score in the folder.
ScoreTable storeOldTable(const TempFolder& folder) {
    ScoreTable old = defaultScoreTable();
    placeScore(old, "Ann Example", 900);
    writeBytes(folder.file("ZORVANE.SCO"), tableBytes(old));
    return old;
}

// Another node in the middle of recording a score: ZORVANE.LCK held.
int holdScoreLock(const TempFolder& folder) {
    const int node = ::open(folder.file("ZORVANE.LCK").c_str(), O_RDWR | O_CREAT, 0644);
    if (node >= 0 && ::flock(node, LOCK_EX) != 0) {
        ::close(node);
        return -1;
    }
    return node;
}

TEST(SysopResetScores, WaitsForTheNodeHoldingTheLockThenKeepsItsTable) {
    TempFolder folder;
    ScoreTable old = storeOldTable(folder);
    const int node = holdScoreLock(folder);
    ASSERT_GE(node, 0);
    Options options;
    options.moduleDir = "/nowhere/";
    options.dataDir = folder.dir();
    auto reset = std::async(std::launch::async, [&] { return resetScoreTable(options); });
    EXPECT_EQ(reset.wait_for(300ms), std::future_status::timeout) << "the lock is respected";
    // The node's rewrite, under its lock.
    placeScore(old, "Bob Example", 800);
    writeBytes(folder.file("ZORVANE.SCO"), tableBytes(old));
    ::close(node);

    SysopResult r = reset.get();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("ZORVANE.SCO.bak"), std::string::npos) << r.out;
    EXPECT_EQ(readBytes(folder.file("ZORVANE.SCO")), tableBytes(defaultScoreTable()));
    EXPECT_EQ(readBytes(folder.file("ZORVANE.SCO.bak")), tableBytes(old))
        << "the backup holds the node's score too";
}

TEST(SysopResetScores, ALockHeldPastItsBoundChangesNothing) {
    TempFolder folder;
    const ScoreTable old = storeOldTable(folder);
    const int node = holdScoreLock(folder);
    ASSERT_GE(node, 0);
    Options options;
    options.moduleDir = folder.dir();
    SysopResult r = resetScoreTable(options);
    ::close(node);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot lock"), std::string::npos) << r.err;
    EXPECT_EQ(readBytes(folder.file("ZORVANE.SCO")), tableBytes(old));
    EXPECT_FALSE(zorvane::testing::exists(folder.file("ZORVANE.SCO.bak")));
}

TEST(SysopResetScores, AMissingTableIsMadeAndAnUnreadableOneIsLeftAlone) {
    TempFolder folder;
    Options options;
    options.moduleDir = folder.dir();
    SysopResult made = resetScoreTable(options);
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(readBytes(folder.file("ZORVANE.SCO")), tableBytes(defaultScoreTable()));
    EXPECT_FALSE(zorvane::testing::exists(folder.file("ZORVANE.SCO.bak")));

    // Something that is not a table in its place (root reads any file, so
    // a directory stands for a file that cannot be read).
    TempFolder other;
    options.moduleDir = other.dir();
    ASSERT_EQ(::mkdir(other.file("ZORVANE.SCO").c_str(), 0755), 0);
    SysopResult refused = resetScoreTable(options);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("nothing is changed"), std::string::npos) << refused.err;
    EXPECT_TRUE(std::filesystem::is_directory(other.file("ZORVANE.SCO")));
    EXPECT_FALSE(zorvane::testing::exists(other.file("ZORVANE.SCO.bak")));
}

}  // namespace
}  // namespace zorvane::door
