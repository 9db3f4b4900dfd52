// Bounded advisory locks on the files every node shares: a lock is waited
// for as long as it keeps changing hands, never without a limit (then
// ETIMEDOUT, and the caller goes on as for a lock it cannot have).
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

namespace zorvane {

// The longest a lock is waited for while its holder stays the same; then
// the caller goes on as for a lock it cannot have. A lock that keeps
// changing hands (many nodes quitting at once) is waited for up to
// kLockQueueMs. Whoever takes a lock here marks its turn in the file's
// modification time; that is how a waiter sees the lock move.
inline constexpr int kLockWaitMs = 2000;
inline constexpr int kLockQueueMs = 30'000;

// The end of a wait as the program would have it: set once by a program
// that ends on signals, it says when the first came (CLOCK_MONOTONIC
// microseconds, 0: none), and a lock wait then also ends kLockWaitMs after
// that, so the wind-up after a signal stays bounded as a whole.
void setEndRequestedClock(int64_t (*endRequestedAtUs)());

// flock(LOCK_EX), or LOCK_SH, on fd within the limits above, the turn
// marked once LOCK_EX is had: 0 or an errno value. startedUs (CLOCK_MONOTONIC
// microseconds) counts the kLockQueueMs from an earlier wait of the same
// caller; 0, from now.
enum class LockMode { Exclusive, Shared };
int lockFile(int fd, LockMode mode, int64_t startedUs = 0);
int lockExclusive(int fd);
// CLOCK_MONOTONIC microseconds, the clock of startedUs.
int64_t lockClockUs();

// Opens (creating it with kSharedFileMode) a file that is only ever locked,
// never written: a descriptor, or -errno. Falls back to a read-only open
// where the file cannot be created or written. A lock file of this account
// that other accounts may open (made by an older version) loses those bits.
// opened, when given, gets the file's fstat (st_ino 0 when none was had).
int openLockFile(const std::string& path, struct stat* opened = nullptr);

// An exclusive advisory lock on a lock file, held for the object's life.
// When the file cannot be opened or the lock is held elsewhere for
// kLockWaitMs, held() is false and error() says why: the caller then writes
// nothing.
class FileLock {
  public:
    explicit FileLock(const std::string& path);
    // Takes the lock only if it is free at once; otherwise error() is
    // EWOULDBLOCK and the file stays open for the waits below.
    struct IfFree {};
    FileLock(const std::string& path, IfFree);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool held() const { return held_; }
    int error() const { return error_; }

    // After IfFree, or release(): waits for the lock in mode and holds it
    // (0), or gives up as the constructor does (an errno value, not held).
    // Shared, it is held beside every other shared holder, never beside an
    // exclusive one: all who wait so for one holder go on at once.
    int wait(LockMode mode, int64_t startedUs);
    // Lets it go, the file kept open for another wait.
    void release();
    // Takes it exclusive if it is free this moment: true when held.
    bool takeIfFree();
    // Waits until no one holds it exclusive, beside every other such waiter
    // (shared), and holds nothing after: 0, or an errno as wait() gives.
    int waitUntilFree(int64_t startedUs);

  private:
    int fd_ = -1;
    bool held_ = false;
    int error_ = 0;
};

}  // namespace zorvane
