// The hook a door hangs its bulletins on: a host that watches the table is
// told of each rewrite that a recorded score made, and of nothing else.
#include "files/table_watch.h"

#include <gtest/gtest.h>

#include "files/high_scores.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_host.h"

namespace zorvane {
namespace {

class WatchingHost : public testing::TestHost, public TableWatch {
  public:
    void tableChanged() override { ++changes; }
    int changes = 0;
};

TEST(TableWatch, ToldOfEachRewriteAndOfNothingElse) {
    testing::TempFolder folder;
    WatchingHost host;
    host.setDataDirectory(folder.dir());
    host.keys("\r\r\r\r");
    showScores(host);
    EXPECT_EQ(host.changes, 0) << "making the default table is no change of scores";
    recordScore(host, MachineConfig{}, 50);
    EXPECT_EQ(host.changes, 1);
    recordScore(host, MachineConfig{}, -1);  // below all ten: the table stays
    EXPECT_EQ(host.changes, 1);

    // A table that cannot be rewritten tells nothing either.
    std::filesystem::remove(folder.file("ZORVANE.SCO"));
    std::filesystem::create_directory(folder.file("ZORVANE.SCO"));
    recordScore(host, MachineConfig{}, 60);
    EXPECT_EQ(host.changes, 1);

    // And a host that does not watch is simply not told.
    testing::TestHost plain;
    plain.setDataDirectory(folder.dir());
    plain.keys("\r");
    EXPECT_NO_THROW(recordScore(plain, MachineConfig{}, 70));
}

}  // namespace
}  // namespace zorvane
