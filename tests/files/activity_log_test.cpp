// The activity log: its line format, whole lines from many writers at once,
// and a log that cannot be written told, not fatal.
#include "files/activity_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/support/temp_folder.h"

namespace zorvane {
namespace {

using zorvane::testing::readBytes;

using zorvane::testing::TempFolder;

TEST(ActivityLog, LineFormat) {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 22;
    t.tm_hour = 10;
    t.tm_min = 15;
    t.tm_sec = 3;
    EXPECT_EQ(formatLogLine(t, 1, "Zorvane 1.1 - Tarnhollowen Productions"),
              "2026-12-22 10:15:03 node 1  Zorvane 1.1 - Tarnhollowen Productions\n");
    t.tm_mon = 0;
    t.tm_mday = 5;
    t.tm_hour = 0;
    EXPECT_EQ(formatLogLine(t, 12, "a\nb\rc"), "2026-01-05 00:15:03 node 12  a b c\n")
        << "one event stays one line";
}

TEST(ActivityLog, AppendsWholeLinesFromManyWriters) {
    TempFolder folder;
    const std::string path = folder.file("ZORVANE.LOG");
    { std::ofstream(path) << "kept from before\n"; }
    constexpr int kNodes = 4, kLines = 200;
    std::vector<std::thread> nodes;
    for (int n = 1; n <= kNodes; ++n) {
        nodes.emplace_back([&path, n] {
            ActivityLog log(path, n);
            for (int i = 0; i < kLines; ++i) log.write("Zorvane 1.1 : User wins 12345 Coins");
        });
    }
    for (auto& t : nodes) t.join();
    std::istringstream lines(readBytes(path));
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "kept from before");
    int count = 0;
    while (std::getline(lines, line)) {
        ++count;
        EXPECT_EQ(line.size(),
                  19 + std::string(" node 1  Zorvane 1.1 : User wins 12345 Coins").size())
            << line;
    }
    EXPECT_EQ(count, kNodes * kLines);
}

TEST(ActivityLog, AnUnwritableLogIsReportedNotFatal) {
    ActivityLog log("/nonexistent-dir/ZORVANE.LOG", 1);
    EXPECT_FALSE(log.write("Zorvane 1.1 - Tarnhollowen Productions"));
    EXPECT_FALSE(log.write("again"));
}

}  // namespace
}  // namespace zorvane
