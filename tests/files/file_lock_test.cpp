// How long a FileLock waits: a holder that keeps the lock is given up on,
// a queue of nodes that each take it in turn is waited through.
#include "host/file_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "tests/support/patience.h"
#include "tests/support/temp_folder.h"

namespace zorvane {
namespace {

using namespace std::chrono_literals;
using testing::TempFolder;

// How many wait for an flock on path, as /proc/locks says; -1 without it.
int waitersOn(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return -1;
    char id[64];
    std::snprintf(id, sizeof id, " %02x:%02x:%lu ", major(st.st_dev), minor(st.st_dev),
                  static_cast<unsigned long>(st.st_ino));
    FILE* locks = std::fopen("/proc/locks", "re");
    if (locks == nullptr) return -1;
    int waiters = 0;
    char line[256];
    while (std::fgets(line, sizeof line, locks) != nullptr)
        if (std::strstr(line, id) != nullptr && std::strstr(line, "->") != nullptr) ++waiters;
    std::fclose(locks);
    return waiters;
}

// Until that many wait on path, however slowly a loaded machine forks.
bool awaitWaiters(const std::string& path, int count) {
    const auto until = std::chrono::steady_clock::now() + testing::kPatience;
    while (waitersOn(path) < count) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// Other nodes with the lock, each marking its turn as the door does. The
// first has it when the object is made and keeps it until letGo(), or for
// kKeptMs at most; the queued ones line up behind it and hold it holdMs
// each.
class Holders {
  public:
    // Longer than the 2 s a holder is given, shorter than the 30 s a queue
    // is: a waiter that is still there when the first lets go has waited
    // through a holder that kept the lock.
    static constexpr int kKeptMs = 20'000;

    Holders(const std::string& path, int queued, int holdMs) {
        int ready[2];
        if (::pipe(ready) != 0 || ::pipe(letGo_) != 0) return;
        for (int i = 0; i <= queued; ++i) {
            pid_t pid = ::fork();
            if (pid == 0) {
                // Only the test's end of letGo may keep it open.
                ::close(letGo_[1]);
                int fd = ::open(path.c_str(), O_RDONLY);
                // Waits as long as it takes, then marks its turn as
                // lockExclusive does.
                if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
                const timespec turn[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
                ::futimens(fd, turn);
                if (i == 0) {
                    (void)!::write(ready[1], "y", 1);
                    pollfd until{letGo_[0], POLLIN, 0};
                    ::poll(&until, 1, kKeptMs);
                } else {
                    ::usleep(static_cast<useconds_t>(holdMs) * 1000);
                }
                ::_exit(0);
            }
            pids_.push_back(pid);
            char byte = 0;
            if (i == 0) firstHasIt_ = ::read(ready[0], &byte, 1) == 1;
        }
        ::close(ready[0]);
        ::close(ready[1]);
        ::close(letGo_[0]);
    }
    ~Holders() {
        letGo();
        for (pid_t pid : pids_) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    bool firstHasIt() const { return firstHasIt_; }
    void letGo() {
        if (letGo_[1] >= 0) ::close(letGo_[1]);
        letGo_[1] = -1;
    }

  private:
    std::vector<pid_t> pids_;
    int letGo_[2] = {-1, -1};
    bool firstHasIt_ = false;
};

TEST(FileLock, GivesUpOnAHolderThatKeepsItButWaitsThroughAQueue) {
    if (::access("/proc/locks", R_OK) != 0)
        GTEST_SKIP() << "no /proc/locks to see the queue form by";
    struct Case {
        const char* row;
        int queued, holdMs;
        int error;  // what the waiter's FileLock ends with
    } cases[] = {
        {"one holder that keeps it", 0, 0, ETIMEDOUT},
        {"twenty nodes for 250 ms each, 5 s in all", 20, 250, 0},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        const std::string path = folder.file("ZORVANE.LCK");
        testing::writeBytes(path, "");
        Holders holders(path, c.queued, c.holdMs);
        ASSERT_TRUE(holders.firstHasIt()) << c.row;
        // The waiter comes last, so it waits through the whole queue.
        ASSERT_TRUE(awaitWaiters(path, c.queued)) << c.row << ": the queue never formed";
        int error = -1;
        bool held = false;
        std::thread waiter([&] {
            FileLock lock(path);
            error = lock.error();
            held = lock.held();
        });
        if (c.queued > 0) {
            EXPECT_TRUE(awaitWaiters(path, c.queued + 1)) << c.row << ": the waiter never queued";
            holders.letGo();
        }
        waiter.join();
        EXPECT_EQ(error, c.error) << c.row << ": " << std::strerror(error);
        EXPECT_EQ(held, c.error == 0) << c.row;
    }
}

}  // namespace
}  // namespace zorvane
