// The order the shared files' durability rests on, watched through a
// recording file system: a temporary written and synced before it takes
// the file's place, the folder synced after; and what a failure at any
// step leaves behind (the old file whole, no temporary, the error told).
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "files/high_scores.h"
#include "files/machine_config.h"
#include "host/atomic_replace.h"
#include "tests/support/recording_file_system.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_host.h"

namespace zorvane {
namespace {

using testing::exists;
using testing::readBytes;
using testing::RecordingFileSystem;
using testing::TempFolder;
using testing::writeBytes;
using Calls = std::vector<std::string>;

TEST(Durability, ReplaceSyncsTheTemporaryBeforeItsRenameAndTheFolderAfter) {
    for (DirectorySync sync : {DirectorySync::Now, DirectorySync::Later}) {
        TempFolder folder;
        writeBytes(folder.file("ZORVANE.SCO"), "old");
        RecordingFileSystem fs(folder.dir());
        ASSERT_EQ(replaceAtomically(folder.file("ZORVANE.SCO"), "new", 3, nullptr, sync), 0);
        Calls want = {"open ZORVANE.SCO.tmp", "write ZORVANE.SCO.tmp", "fsync ZORVANE.SCO.tmp",
                      "close ZORVANE.SCO.tmp", "rename ZORVANE.SCO.tmp ZORVANE.SCO"};
        if (sync == DirectorySync::Later) {
            EXPECT_EQ(fs.calls, want) << "the folder waits for the caller";
            syncDirectoryOf(folder.file("ZORVANE.SCO"));
        }
        want.insert(want.end(), {"open .", "fsync .", "close ."});
        EXPECT_EQ(fs.calls, want);
        EXPECT_EQ(readBytes(folder.file("ZORVANE.SCO")), "new");
    }
}

TEST(Durability, CreationSyncsTheTemporaryBeforeItsLinkAndTheFolderAfter) {
    TempFolder folder;
    RecordingFileSystem fs(folder.dir());
    ASSERT_EQ(createAtomically(folder.file("ZORVANE.LEA"), "new", 3), 0);
    ASSERT_EQ(fs.calls.size(), 9u);
    const std::string temp = fs.calls[0].substr(5);  // ZORVANE.LEA.<pid>.0.tmp
    EXPECT_EQ(fs.calls, (Calls{"open " + temp, "write " + temp, "fsync " + temp, "close " + temp,
                               "link " + temp + " ZORVANE.LEA", "unlink " + temp, "open .",
                               "fsync .", "close ."}));
    EXPECT_EQ(readBytes(folder.file("ZORVANE.LEA")), "new");
}

TEST(Durability, RewriteInPlaceWritesTruncatesAndSyncs) {
    // A folder that takes no new file: the temporary's open is refused.
    TempFolder folder;
    writeBytes(folder.file("ZORVANE.SCO"), "older");
    RecordingFileSystem fs(folder.dir());
    fs.failNext("open", EACCES);
    bool inPlace = false;
    ASSERT_EQ(replaceAtomically(folder.file("ZORVANE.SCO"), "new", 3, &inPlace), 0);
    EXPECT_TRUE(inPlace);
    EXPECT_EQ(fs.calls,
              (Calls{"open ZORVANE.SCO.tmp failed", "open ZORVANE.SCO", "write ZORVANE.SCO",
                     "ftruncate ZORVANE.SCO", "fsync ZORVANE.SCO", "close ZORVANE.SCO"}));
    EXPECT_EQ(readBytes(folder.file("ZORVANE.SCO")), "new");
}

TEST(Durability, AFailedStepLeavesTheOldFileWholeAndNoTemporary) {
    const struct {
        const char* kind;
        int error;
        Calls calls;
    } cases[] = {
        {"write",
         ENOSPC,
         {"open ZORVANE.SCO.tmp", "write ZORVANE.SCO.tmp failed", "close ZORVANE.SCO.tmp",
          "unlink ZORVANE.SCO.tmp"}},
        {"fsync",
         EIO,
         {"open ZORVANE.SCO.tmp", "write ZORVANE.SCO.tmp", "fsync ZORVANE.SCO.tmp failed",
          "close ZORVANE.SCO.tmp", "unlink ZORVANE.SCO.tmp"}},
        {"close",
         EIO,
         {"open ZORVANE.SCO.tmp", "write ZORVANE.SCO.tmp", "fsync ZORVANE.SCO.tmp",
          "close ZORVANE.SCO.tmp failed", "unlink ZORVANE.SCO.tmp"}},
        {"rename",
         EXDEV,
         {"open ZORVANE.SCO.tmp", "write ZORVANE.SCO.tmp", "fsync ZORVANE.SCO.tmp",
          "close ZORVANE.SCO.tmp", "rename ZORVANE.SCO.tmp ZORVANE.SCO failed",
          "unlink ZORVANE.SCO.tmp"}},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        writeBytes(folder.file("ZORVANE.SCO"), "old");
        RecordingFileSystem fs(folder.dir());
        fs.failNext(c.kind, c.error);
        EXPECT_EQ(replaceAtomically(folder.file("ZORVANE.SCO"), "new", 3), c.error) << c.kind;
        EXPECT_EQ(fs.calls, c.calls) << c.kind;
        EXPECT_EQ(readBytes(folder.file("ZORVANE.SCO")), "old") << c.kind;
        EXPECT_FALSE(exists(folder.file("ZORVANE.SCO.tmp"))) << c.kind;
    }
}

TEST(Durability, AScoreIsRenamedUnderTheLockAndTheFolderSyncedAfterIt) {
    // The next node may take the lock while this one waits for the disk.
    TempFolder folder;
    testing::TestHost host;
    host.setDataDirectory(folder.dir());
    host.keys("\r\r");
    recordScore(host, MachineConfig{}, 400);  // makes the table
    RecordingFileSystem fs(folder.dir());
    recordScore(host, MachineConfig{}, 500);
    EXPECT_EQ(fs.calls,
              (Calls{"open ZORVANE.LCK", "open ZORVANE.SCO", "close ZORVANE.SCO",
                     "open ZORVANE.SCO.tmp", "write ZORVANE.SCO.tmp", "fsync ZORVANE.SCO.tmp",
                     "close ZORVANE.SCO.tmp", "rename ZORVANE.SCO.tmp ZORVANE.SCO",
                     "close ZORVANE.LCK", "open .", "fsync .", "close ."}));
}

}  // namespace
}  // namespace zorvane
