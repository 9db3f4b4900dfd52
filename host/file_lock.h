// Bounded advisory locks on the files every node shares: a lock is waited
// for as long as it keeps changing hands, never without a limit (then
// ETIMEDOUT, and the caller goes on as for a lock it cannot have).
#pragma once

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

// flock(LOCK_EX) on fd within the limits above, the turn marked once had:
// 0 or an errno value.
int lockExclusive(int fd);

// Opens (creating it with kSharedFileMode) a file that is only ever locked,
// never written: a descriptor, or -errno. Falls back to a read-only open
// where the file cannot be created or written. A lock file of this account
// that other accounts may open (made by an older version) loses those bits.
int openLockFile(const std::string& path);

// An exclusive advisory lock on a lock file, held for the object's life.
// When the file cannot be opened or the lock is held elsewhere for
// kLockWaitMs, held() is false and error() says why: the caller then writes
// nothing.
class FileLock {
  public:
    explicit FileLock(const std::string& path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool held() const { return fd_ >= 0; }
    int error() const { return error_; }

  private:
    int fd_ = -1;
    int error_ = 0;
};

}  // namespace zorvane
