// The job queue on POSIX: a job is written as "<stem>.w" and renamed to
// "<stem>.q", so a holder never reads one half written; taking it is a
// rename to "<stem>.a", which its owner's withdrawal (an unlink of the .q)
// can only lose or win whole.
#include "host/queue_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "host/file_system.h"
#include "host/new_file_owner.h"
#include "host/safe_open.h"

namespace zorvane {

namespace {

constexpr const char* kWriting = ".w";
constexpr const char* kWaiting = ".q";
constexpr const char* kTaken = ".a";

int64_t monotonicNs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

bool endsWith(const std::string& name, const char* suffix) {
    const std::size_t n = std::char_traits<char>::length(suffix);
    return name.size() > n && name.compare(name.size() - n, n, suffix) == 0;
}

// "<16 hex digits>.<digits>": a stem this unit made.
bool isStem(const std::string& stem) {
    if (stem.size() < 18 || stem[16] != '.') return false;
    for (std::size_t i = 0; i < stem.size(); ++i) {
        const char c = stem[i];
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
        if (i == 16) continue;
        if (i < 16 ? !hex : !(c >= '0' && c <= '9')) return false;
    }
    return true;
}

}  // namespace

// The folder as the door may use it: a real folder (no link in its place)
// that no other account may write, so none can plant or swap a job.
int QueueFolder::checkFolder(struct stat* st) const {
    if (::lstat(folder_.c_str(), st) != 0) return errno;
    if (S_ISLNK(st->st_mode)) return ELOOP;
    if (!S_ISDIR(st->st_mode)) return ENOTDIR;
    if ((st->st_mode & S_IWOTH) != 0) return EPERM;
    return 0;
}

int QueueFolder::add(const void* data, std::size_t size, std::string& stem) const {
    struct stat st {};
    int error = checkFolder(&st);
    if (error == ENOENT) {
        error = makeSharedFolder(folder_, 0770);
        if (error == 0 || error == EEXIST) error = checkFolder(&st);
    }
    if (error != 0) return error;
    char name[40];
    std::snprintf(name, sizeof name, "%016llx.%ld", static_cast<unsigned long long>(monotonicNs()),
                  static_cast<long>(::getpid()));
    const std::string base = folder_ + "/" + name;
    const std::string writing = base + kWriting;
    int fd = openCreating(writing, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          kSharedFileMode);
    if (fd < 0) return errno;
    error = writeAll(fd, static_cast<const uint8_t*>(data), size, 0);
    const int closed = closeChecked(fd);
    if (error == 0) error = closed;
    if (error == 0 && fileSystem().rename(writing.c_str(), (base + kWaiting).c_str()) != 0)
        error = errno;
    if (error != 0) {
        fileSystem().unlink(writing.c_str());
        return error;
    }
    stem = name;
    return 0;
}

int QueueFolder::list(std::vector<std::string>& stems, int64_t staleSeconds) const {
    stems.clear();
    int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? 0 : errno;
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        const int error = errno;
        ::close(fd);
        return error;
    }
    haveListed_ = checkFolder(&listed_) == 0;
    // A stem tells when its job was queued; only one from before this boot
    // (a clock ahead of now) needs its file's time looked at.
    const int64_t now = monotonicNs();
    const int64_t staleNs = staleSeconds * 1'000'000'000;
    const time_t staleBefore = ::time(nullptr) - static_cast<time_t>(staleSeconds);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        const bool waiting = endsWith(name, kWaiting);
        if (!waiting && !endsWith(name, kTaken) && !endsWith(name, kWriting)) continue;
        std::string stem = name.substr(0, name.size() - 2);
        if (!isStem(stem)) continue;
        if (waiting) {
            stems.push_back(std::move(stem));
            continue;
        }
        // An answer nobody came for, or a job whose owner died writing it.
        const int64_t queued = static_cast<int64_t>(std::stoull(stem.substr(0, 16), nullptr, 16));
        struct stat st {};
        const bool stale = queued <= now
                               ? now - queued > staleNs
                               : ::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                                     st.st_mtime < staleBefore;
        if (stale) fileSystem().unlink((folder_ + "/" + name).c_str());
    }
    ::closedir(dir);
    std::sort(stems.begin(), stems.end());
    return 0;
}

// A job of the door's: this account's, or one made for the folder's group
// in a folder the group shares (nodes that run as several users of it).
int QueueFolder::readJob(const std::string& name, std::vector<uint8_t>& out, std::size_t limit,
                         int* keep) const {
    out.clear();
    if (keep != nullptr) *keep = -1;
    const std::string path = folder_ + "/" + name;
    const int flags = (keep != nullptr ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = fileSystem().open(path.c_str(), flags, 0);
    if (fd < 0) return errno;
    struct stat file {
    }, folder = listed_;
    int error = 0;
    if (::fstat(fd, &file) != 0)
        error = errno;
    else if (!S_ISREG(file.st_mode))
        error = S_ISDIR(file.st_mode) ? EISDIR : EINVAL;
    else if (file.st_uid != ::geteuid() && file.st_uid != 0 &&
             !((haveListed_ || checkFolder(&folder) == 0) && file.st_gid == folder.st_gid &&
               (folder.st_mode & S_IWGRP) != 0))
        error = EPERM;
    if (error == 0) {
        out.resize(limit);
        std::size_t got = 0;
        while (got < limit) {
            const ssize_t n = ::read(fd, out.data() + got, limit - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) error = errno;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        out.resize(error == 0 ? got : 0);
    }
    if (error == 0 && keep != nullptr)
        *keep = fd;
    else
        fileSystem().close(fd);
    return error;
}

int QueueFolder::readWaiting(const std::string& stem, std::vector<uint8_t>& out, std::size_t limit,
                             int* fd) const {
    return readJob(stem + kWaiting, out, limit, fd);
}

int QueueFolder::readTaken(const std::string& stem, std::vector<uint8_t>& out,
                           std::size_t limit) const {
    return readJob(stem + kTaken, out, limit, nullptr);
}

bool QueueFolder::exists() const {
    struct stat st {};
    return ::lstat(folder_.c_str(), &st) == 0;
}

bool QueueFolder::waiting(const std::string& stem) const {
    struct stat st {};
    return ::lstat((folder_ + "/" + stem + kWaiting).c_str(), &st) == 0;
}

bool QueueFolder::taken(const std::string& stem) const {
    struct stat st {};
    return ::lstat((folder_ + "/" + stem + kTaken).c_str(), &st) == 0;
}

int QueueFolder::take(const std::string& stem) const {
    const std::string base = folder_ + "/" + stem;
    return fileSystem().rename((base + kWaiting).c_str(), (base + kTaken).c_str()) == 0 ? 0 : errno;
}

int QueueFolder::answer(int fd, const void* data, std::size_t size) {
    // Longer than any job, so it covers the job's bytes whole.
    int error = writeAll(fd, static_cast<const uint8_t*>(data), size, 0);
    const int closed = closeChecked(fd);
    return error != 0 ? error : closed;
}

void QueueFolder::drop(int fd) {
    fileSystem().close(fd);
}

int QueueFolder::sync() const {
    int fd = fileSystem().open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) return errno;
    const int error = fileSystem().fsync(fd) == 0 ? 0 : errno;
    fileSystem().close(fd);
    return error;
}

int QueueFolder::withdraw(const std::string& stem) const {
    return fileSystem().unlink((folder_ + "/" + stem + kWaiting).c_str()) == 0 ? 0 : errno;
}

void QueueFolder::remove(const std::string& stem) const {
    fileSystem().unlink((folder_ + "/" + stem + kTaken).c_str());
}

}  // namespace zorvane
