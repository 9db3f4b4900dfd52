// Shared-file primitives on POSIX: exclusive creation, locked positioned
// writes, bounded whole-file reads and replacement by rename.
#include "host/file_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zorvane {

namespace {

int64_t (*endRequestedAt)() = nullptr;

int64_t monotonicUs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
}

// The pid that holds an flock on fd's file, as /proc/locks says; 0 when
// none does (the lock is passing between two), -1 when there is no /proc.
pid_t flockHolder(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return -1;
    char id[64];
    std::snprintf(id, sizeof id, " %02x:%02x:%lu ", major(st.st_dev), minor(st.st_dev),
                  static_cast<unsigned long>(st.st_ino));
    FILE* locks = std::fopen("/proc/locks", "re");
    if (locks == nullptr) return -1;
    pid_t holder = 0;
    char line[256];
    while (holder == 0 && std::fgets(line, sizeof line, locks) != nullptr) {
        // "1: FLOCK  ADVISORY  WRITE 2873 fd:01:1234567 0 EOF"; waiters have
        // "->" after the number.
        const char* at = std::strstr(line, id);
        if (at == nullptr || std::strstr(line, "->") != nullptr ||
            std::strstr(line, "FLOCK") == nullptr)
            continue;
        const char* p = at;  // just after the pid
        while (p > line && p[-1] >= '0' && p[-1] <= '9') --p;
        holder = static_cast<pid_t>(std::atol(p));
    }
    std::fclose(locks);
    return holder;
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

// flock(LOCK_EX) with a limit. The uncontended lock costs one call; a
// contended one blocks in the kernel (so the lock passes on at once when it
// is freed) under a timer of this thread's that interrupts it at the
// deadline. Any other signal interrupts it too; the deadline is then looked
// at again, since a terminating signal may have shortened it.
int lockExclusive(int fd) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
    if (errno != EWOULDBLOCK) return errno;
    const int64_t start = monotonicUs();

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
    pid_t holder = flockHolder(fd);
    for (;;) {
        int64_t left = lockDeadlineUs(start, moved) - monotonicUs();
        if (left <= 0) {
            // Due: unless the lock has moved on since (its holder is another
            // now, or it is between two holders).
            const pid_t now = flockHolder(fd);
            if (now < 0 || (now != 0 && now == holder)) break;
            holder = now;
            moved = monotonicUs();
            left = lockDeadlineUs(start, moved) - moved;
            if (left <= 0) break;
        }
        if (!timed) {  // no timer to be had: look again every few milliseconds
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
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
        if (::flock(fd, LOCK_EX) == 0) {
            error = 0;
            break;
        }
        if (errno != EINTR) {
            error = errno;
            break;
        }
    }
    if (timed) ::timer_delete(timer);
    ::pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
    ::sigaction(SIGALRM, &old, nullptr);
    return error;
}

int writeAll(int fd, const uint8_t* data, std::size_t size, off_t offset) {
    while (size > 0) {
        ssize_t n = ::pwrite(fd, data, size, offset);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return EIO;
        data += n;
        size -= static_cast<std::size_t>(n);
        offset += n;
    }
    return 0;
}

// close() can report a write the kernel could not complete (NFS, quota).
int closeChecked(int fd) {
    return ::close(fd) == 0 || errno == EINTR ? 0 : errno;
}

// 0 for a regular file, EISDIR for a directory, EINVAL for anything else (a
// FIFO, a device, a socket), which is never read, written or waited on.
int regularFileError(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return errno;
    if (S_ISDIR(st.st_mode)) return EISDIR;
    return S_ISREG(st.st_mode) ? 0 : EINVAL;
}

// open() for the shared files: non-blocking (a FIFO in the file's place
// cannot hold the door), never through a link, a regular file only. A
// descriptor, or -errno.
int openShared(const std::string& path, int flags, Links links = Links::Refuse) {
    flags |= O_NONBLOCK | O_CLOEXEC | (links == Links::Refuse ? O_NOFOLLOW : 0);
    int fd = ::open(path.c_str(), flags, kSharedFileMode);
    if (fd < 0) return -errno;
    if (int error = regularFileError(fd); error != 0) {
        ::close(fd);
        return -error;
    }
    return fd;
}

std::string directoryOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes a rename or link inside the directory survive a power cut.
void syncDirectory(const std::string& path) {
    int fd = ::open(directoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Fills a new temporary file and syncs it; it is unlinked again on failure.
int fillTemporary(int fd, const std::string& tempPath, const void* data, std::size_t size) {
    int error = writeAll(fd, static_cast<const uint8_t*>(data), size, 0);
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    int closed = closeChecked(fd);
    if (error == 0) error = closed;
    if (error != 0) ::unlink(tempPath.c_str());
    return error;
}

// The one temporary of a locked writer: O_EXCL, and a file in the way is a
// dead writer's (or planted), removed once.
int openLockedTemporary(const std::string& tempPath) {
    int fd = -1;
    for (int attempt = 0; attempt < 2 && fd < 0; ++attempt) {
        fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    kSharedFileMode);
        if (fd < 0 && errno == EEXIST && attempt == 0) {
            ::unlink(tempPath.c_str());
            continue;
        }
        if (fd < 0) return -errno;
    }
    return fd;
}

// The same bytes written over the file itself, for a directory that takes
// no temporary: not atomic, but under the lock, in one write of a size that
// fits the first page, then synced.
int rewriteInPlace(const std::string& path, const void* data, std::size_t size) {
    int fd = openShared(path, O_WRONLY);
    if (fd < 0) return -fd;
    int error = writeAll(fd, static_cast<const uint8_t*>(data), size, 0);
    if (error == 0 && ::ftruncate(fd, static_cast<off_t>(size)) != 0) error = errno;
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    int closed = closeChecked(fd);
    return error != 0 ? error : closed;
}

}  // namespace

void setEndRequestedClock(int64_t (*endRequestedAtUs)()) {
    endRequestedAt = endRequestedAtUs;
}

const char* sharedFileError(int error) {
    switch (error) {
        case ELOOP:
            return "it is a symbolic link, left alone";
        case EINVAL:
            return "it is not a regular file, left alone";
        case ETIMEDOUT:
            return "another program held its lock for 2 seconds";
        default:
            return std::strerror(error);
    }
}

bool isRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int readWholeFile(const std::string& path, std::vector<uint8_t>& out, std::size_t limit,
                  Links links) {
    out.clear();
    int fd = openShared(path, O_RDONLY, links);
    if (fd < 0) return -fd;
    int error = 0;
    out.resize(limit);
    std::size_t got = 0;
    while (got < limit) {
        ssize_t n = ::read(fd, out.data() + got, limit - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            break;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    out.resize(error == 0 ? got : 0);
    return error;
}

int createExclusive(const std::string& path, const void* data, std::size_t size) {
    // O_EXCL never follows a link: one in the way is EEXIST.
    int fd = openShared(path, O_WRONLY | O_CREAT | O_EXCL);
    if (fd < 0) return -fd;
    int error = lockExclusive(fd);
    struct stat st {};
    if (error == 0 && ::fstat(fd, &st) != 0) error = errno;
    std::size_t already = error == 0 ? static_cast<std::size_t>(st.st_size) : 0;
    if (error == 0 && already < size)
        error = writeAll(fd, static_cast<const uint8_t*>(data) + already, size - already,
                         static_cast<off_t>(already));
    int closed = closeChecked(fd);
    return error != 0 ? error : closed;
}

int createAtomically(const std::string& path, const void* data, std::size_t size) {
    // The pid keeps two creators apart (no lock is needed to create); the
    // counter steps over a file that a killed process of the same pid left.
    std::string tempPath;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        tempPath = path + "." + std::to_string(::getpid()) + "." + std::to_string(attempt) + ".tmp";
        fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    kSharedFileMode);
        if (fd < 0 && (errno != EEXIST || attempt >= 100)) return errno;
    }
    int error = fillTemporary(fd, tempPath, data, size);
    if (error != 0) return error;
    if (::link(tempPath.c_str(), path.c_str()) != 0) error = errno;
    ::unlink(tempPath.c_str());
    if (error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EMLINK)
        return createExclusive(path, data, size);
    if (error == 0) syncDirectory(path);
    return error;
}

int writeAt(const std::string& path, int64_t offset, const void* data, std::size_t size) {
    if (offset < 0) return EINVAL;
    int fd = openShared(path, O_WRONLY);
    if (fd < 0) return -fd;
    int error = lockExclusive(fd);
    if (error == 0)
        error = writeAll(fd, static_cast<const uint8_t*>(data), size, static_cast<off_t>(offset));
    int closed = closeChecked(fd);
    return error != 0 ? error : closed;
}

int replaceAtomically(const std::string& path, const void* data, std::size_t size, bool* inPlace,
                      DirectorySync sync) {
    if (inPlace != nullptr) *inPlace = false;
    struct stat old {};
    const bool existed = ::lstat(path.c_str(), &old) == 0;
    if (existed && S_ISLNK(old.st_mode)) return ELOOP;
    if (existed && !S_ISREG(old.st_mode)) return S_ISDIR(old.st_mode) ? EISDIR : EINVAL;

    const std::string tempPath = path + ".tmp";
    int fd = openLockedTemporary(tempPath);
    if (fd < 0) {
        if (inPlace != nullptr && existed && (fd == -EACCES || fd == -EPERM)) {
            int error = rewriteInPlace(path, data, size);
            if (error == 0) *inPlace = true;
            return error == 0 ? 0 : -fd;
        }
        return -fd;
    }
    if (existed) {
        // Root keeps the owner too; anyone else keeps the group where it is
        // one of theirs. Neither is worth failing the rewrite over.
        [[maybe_unused]] int ignored =
            ::fchown(fd, ::geteuid() == 0 ? old.st_uid : static_cast<uid_t>(-1), old.st_gid);
        if (::fchmod(fd, old.st_mode & 07777) != 0) {
            int error = errno;
            ::close(fd);
            ::unlink(tempPath.c_str());
            return error;
        }
    }
    int error = fillTemporary(fd, tempPath, data, size);
    if (error != 0) return error;
    if (::rename(tempPath.c_str(), path.c_str()) != 0) {
        error = errno;
        ::unlink(tempPath.c_str());
        return error;
    }
    if (sync == DirectorySync::Now) syncDirectory(path);
    return 0;
}

void syncDirectoryOf(const std::string& path) {
    syncDirectory(path);
}

void removeStaleTemporaries(const std::string& path) {
    ::unlink((path + ".tmp").c_str());
}

int openLockFile(const std::string& path) {
    int fd = openShared(path, O_RDWR | O_CREAT);
    if (fd == -EACCES || fd == -EROFS || fd == -EPERM) fd = openShared(path, O_RDONLY);
    if (fd < 0) return fd;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 0007) != 0)
        ::fchmod(fd, st.st_mode & kSharedFileMode);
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
        ::close(fd);
        return;
    }
    fd_ = fd;
}

FileLock::~FileLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace zorvane
