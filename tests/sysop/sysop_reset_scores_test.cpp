// --reset-scores: under the table's lock, with the old table kept and the
// reset logged; run as root, it leaves files the door's user can still use.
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
#include "tests/support/other_account.h"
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

// A sysop whose umask is 022 keeps a backup as open as the table, and the
// log says the table was reset.
TEST(SysopResetScores, TheBackupIsAsOpenAsTheTableAndTheResetIsLogged) {
    TempFolder folder;
    storeOldTable(folder);
    ASSERT_EQ(::chmod(folder.file("ZORVANE.SCO").c_str(), 0660), 0);
    const mode_t oldMask = ::umask(022);
    Options options;
    options.moduleDir = folder.dir();
    SysopResult r = resetScoreTable(options);
    ::umask(oldMask);
    ASSERT_EQ(r.status, 0) << r.err;
    struct stat st {};
    ASSERT_EQ(::stat(folder.file("ZORVANE.SCO.bak").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0660u);
    const std::string log = readBytes(folder.file("ZORVANE.LOG"));
    EXPECT_NE(log.find(" node 0  Zorvane 1.1 : high-score table " + folder.file("ZORVANE.SCO") +
                       " is reset to its ten default places; the old one is " +
                       folder.file("ZORVANE.SCO.bak") + " (--reset-scores by "),
              std::string::npos)
        << log;
}

// sudo zorvane --reset-scores in a fresh directory of the door's user: the
// files it makes are that user's, 0660, and the door's user can reset (and
// so record a score) after it.
TEST(SysopResetScores, RunAsRootItLeavesFilesTheDoorsUserCanWrite) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: it is about what root leaves behind";
    TempFolder folder;
    ASSERT_EQ(
        ::chown(folder.dir().c_str(), zorvane::testing::kOtherUid, zorvane::testing::kOtherGid), 0);
    ASSERT_EQ(::chmod(folder.dir().c_str(), 0770), 0);
    const mode_t oldMask = ::umask(022);
    Options options;
    options.moduleDir = folder.dir();
    SysopResult r = resetScoreTable(options);
    ::umask(oldMask);
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* name : {"ZORVANE.SCO", "ZORVANE.LCK", "ZORVANE.LOG"}) {
        struct stat st {};
        ASSERT_EQ(::stat(folder.file(name).c_str(), &st), 0) << name;
        EXPECT_EQ(st.st_uid, zorvane::testing::kOtherUid) << name;
        EXPECT_EQ(st.st_gid, zorvane::testing::kOtherGid) << name;
        EXPECT_EQ(st.st_mode & 07777, 0660u) << name;
    }
    const std::optional<SysopResult> again =
        zorvane::testing::runAsOtherAccount([&] { return resetScoreTable(options); });
    ASSERT_TRUE(again.has_value()) << "could not run as uid 65534";
    EXPECT_EQ(again->status, 0) << again->err;
}

}  // namespace
}  // namespace zorvane::door
