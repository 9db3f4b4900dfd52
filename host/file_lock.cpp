// Bounded flock() on POSIX: a contended lock blocks in the kernel under a
// timer, and the wait ends once the lock stops changing hands.
#include "host/file_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "host/file_system.h"
#include "host/safe_open.h"

namespace zorvane {

namespace {

int64_t (*endRequestedAt)() = nullptr;

int64_t monotonicUs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
}

// Each taker of a lock marks its turn in the file's modification time (a
// change of metadata only: no byte of the file is written), so a waiter
// tells a lock that changes hands from one that is held by one fstat of its
// own descriptor. /proc/locks would tell it too, but reading it takes the
// kernel's lock table from every flock on the machine, for a time that
// grows with the locks held (450 us with 500 doors up).
void markTurn(int fd) {
    const timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
    ::futimens(fd, times);
}

// The last taker's mark; -1 when the file cannot be looked at.
int64_t lastTurn(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return -1;
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

// The end of a lock wait: kLockWaitMs after the lock last changed hands (a
// queue of nodes quitting together moves; a stuck holder does not), never
// more than kLockQueueMs in all, and kLockWaitMs after a signal.
int64_t lockDeadlineUs(int64_t startUs, int64_t movedUs) {
    int64_t deadline =
        std::min(movedUs + kLockWaitMs * int64_t{1000}, startUs + kLockQueueMs * int64_t{1000});
    if (endRequestedAt != nullptr)
        if (int64_t signalled = endRequestedAt(); signalled > 0)
            deadline = std::min(deadline, signalled + kLockWaitMs * int64_t{1000});
    return deadline;
}

void onLockTimer(int) {}

}  // namespace

// flock(LOCK_EX) with a limit. The uncontended lock costs one call; a
// contended one blocks in the kernel (so the lock passes on at once when it
// is freed) under a timer of this thread's that interrupts it at the
// deadline. Any other signal interrupts it too; the deadline is then looked
// at again, since a terminating signal may have shortened it.
int lockFile(int fd, LockMode mode, int64_t startedUs) {
    const int operation = mode == LockMode::Shared ? LOCK_SH : LOCK_EX;
    if (::flock(fd, operation | LOCK_NB) == 0) {
        if (mode == LockMode::Exclusive) markTurn(fd);
        return 0;
    }
    if (errno != EWOULDBLOCK) return errno;
    const int64_t start = startedUs > 0 ? startedUs : monotonicUs();

    struct sigaction quiet {
    }, old{};
    quiet.sa_handler = onLockTimer;
    sigemptyset(&quiet.sa_mask);
    quiet.sa_flags = 0;  // no SA_RESTART: the timer must end the flock
    ::sigaction(SIGALRM, &quiet, &old);
    sigset_t alarmOnly, oldMask;
    sigemptyset(&alarmOnly);
    sigaddset(&alarmOnly, SIGALRM);
    ::pthread_sigmask(SIG_UNBLOCK, &alarmOnly, &oldMask);
    sigevent event{};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = SIGALRM;
    event._sigev_un._tid = ::gettid();
    timer_t timer{};
    const bool timed = ::timer_create(CLOCK_MONOTONIC, &event, &timer) == 0;

    int error = ETIMEDOUT;
    int64_t moved = start;
    int64_t turn = lastTurn(fd);
    for (;;) {
        int64_t left = lockDeadlineUs(start, moved) - monotonicUs();
        if (left <= 0) {
            // Due: unless the lock has been taken again since (a holder
            // that cannot mark its turn, such as another account's program
            // with the file read-only, counts as one that keeps it).
            const int64_t now = lastTurn(fd);
            if (now < 0 || now == turn) break;
            turn = now;
            moved = monotonicUs();
            left = lockDeadlineUs(start, moved) - moved;
            if (left <= 0) break;
        }
        if (!timed) {  // no timer to be had: look again every few milliseconds
            if (::flock(fd, operation | LOCK_NB) == 0) {
                error = 0;
                break;
            }
            if (errno != EWOULDBLOCK) {
                error = errno;
                break;
            }
            ::usleep(static_cast<useconds_t>(std::min<int64_t>(left, 5000)));
            continue;
        }
        itimerspec due{};
        due.it_value.tv_sec = static_cast<time_t>(left / 1'000'000);
        due.it_value.tv_nsec = static_cast<long>(left % 1'000'000) * 1000;
        ::timer_settime(timer, 0, &due, nullptr);
        if (::flock(fd, operation) == 0) {
            error = 0;
            break;
        }
        if (errno != EINTR) {
            error = errno;
            break;
        }
    }
    if (timed) ::timer_delete(timer);
    if (error == 0 && mode == LockMode::Exclusive) markTurn(fd);
    ::pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
    ::sigaction(SIGALRM, &old, nullptr);
    return error;
}

int lockExclusive(int fd) {
    return lockFile(fd, LockMode::Exclusive);
}

int64_t lockClockUs() {
    return monotonicUs();
}

void setEndRequestedClock(int64_t (*endRequestedAtUs)()) {
    endRequestedAt = endRequestedAtUs;
}

int openLockFile(const std::string& path, struct stat* opened) {
    int fd = openShared(path, O_RDWR | O_CREAT);
    if (fd == -EACCES || fd == -EROFS || fd == -EPERM) fd = openShared(path, O_RDONLY);
    if (fd < 0) return fd;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 0007) != 0)
        ::fchmod(fd, st.st_mode & kSharedFileMode);
    if (opened != nullptr) *opened = st;
    return fd;
}

FileLock::FileLock(const std::string& path) {
    int fd = openLockFile(path);
    if (fd < 0) {
        error_ = -fd;
        return;
    }
    error_ = lockExclusive(fd);
    if (error_ != 0) {
        fileSystem().close(fd);
        return;
    }
    fd_ = fd;
    held_ = true;
}

FileLock::FileLock(const std::string& path, IfFree) {
    fd_ = openLockFile(path);
    if (fd_ < 0) {
        error_ = -fd_;
        return;
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        markTurn(fd_);
        held_ = true;
        return;
    }
    error_ = errno;
    if (error_ != EWOULDBLOCK) {
        fileSystem().close(fd_);
        fd_ = -1;
    }
}

int FileLock::wait(LockMode mode, int64_t startedUs) {
    if (fd_ < 0 || held_) return error_;
    error_ = lockFile(fd_, mode, startedUs);
    held_ = error_ == 0;
    return error_;
}

bool FileLock::takeIfFree() {
    if (fd_ < 0 || held_) return held_;
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        error_ = errno;
        return false;
    }
    markTurn(fd_);
    error_ = 0;
    held_ = true;
    return true;
}

int FileLock::waitUntilFree(int64_t startedUs) {
    if (fd_ < 0) return error_;
    if (held_) return 0;
    if (::flock(fd_, LOCK_SH | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK) return error_ = errno;
        if (const int error = lockFile(fd_, LockMode::Shared, startedUs); error != 0)
            return error_ = error;
    }
    ::flock(fd_, LOCK_UN);
    return error_ = 0;
}

void FileLock::release() {
    if (fd_ >= 0 && held_) ::flock(fd_, LOCK_UN);
    held_ = false;
}

FileLock::~FileLock() {
    if (fd_ >= 0) fileSystem().close(fd_);
}

}  // namespace zorvane
