// How long a FileLock waits: a holder that keeps the lock is given up on,
// a queue of nodes that each take it in turn is waited through.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "host/shared_file.h"
#include "tests/files/temp_folder.h"

namespace zorvane {
namespace {

using testing::TempFolder;

// Children that each hold the lock for holdMs, one after another; the
// first has it when this returns.
std::vector<pid_t> holdInTurn(const std::string& path, int children, int holdMs) {
    int ready[2];
    if (::pipe(ready) != 0) return {};
    std::vector<pid_t> pids;
    for (int i = 0; i < children; ++i) {
        pid_t pid = ::fork();
        if (pid == 0) {
            FileLock lock(path);
            if (lock.held()) (void)!::write(ready[1], "y", 1);
            ::usleep(static_cast<useconds_t>(holdMs) * 1000);
            ::_exit(lock.held() ? 0 : 1);
        }
        pids.push_back(pid);
        if (i == 0) {
            char byte;
            (void)!::read(ready[0], &byte, 1);
        }
    }
    ::close(ready[0]);
    ::close(ready[1]);
    return pids;
}

TEST(FileLock, GivesUpOnAHolderThatKeepsItButWaitsThroughAQueue) {
    struct Case {
        const char* row;
        int children, holdMs;
        int error;  // what the waiter's FileLock ends with
    } cases[] = {
        {"one holder for 2.5 s", 1, 2500, ETIMEDOUT},
        {"sixteen nodes for 160 ms each, 2.6 s in all", 16, 160, 0},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        const std::string path = folder.file("ZORVANE.LCK");
        std::vector<pid_t> holders = holdInTurn(path, c.children, c.holdMs);
        ASSERT_EQ(holders.size(), static_cast<std::size_t>(c.children));
        ::usleep(100'000);  // the rest queue up behind the first
        {
            FileLock lock(path);
            EXPECT_EQ(lock.error(), c.error) << c.row;
            EXPECT_EQ(lock.held(), c.error == 0) << c.row;
        }
        for (pid_t pid : holders) {
            int status = 0;
            ::waitpid(pid, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.row;
        }
    }
}

}  // namespace
}  // namespace zorvane
