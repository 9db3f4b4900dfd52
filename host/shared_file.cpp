// Shared-file primitives on POSIX: exclusive creation, locked positioned
// writes, bounded whole-file reads and replacement by rename.
#include "host/shared_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace zorvane {

namespace {

int lockExclusive(int fd) {
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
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

// Writes data to a new file beside path and syncs it; on success tempPath
// names it. mode < 0 leaves the creation mode (0666 less the umask).
int writeTemporary(const std::string& path, const void* data, std::size_t size, int mode,
                   std::string& tempPath) {
    int fd = -1;
    // The pid keeps two nodes apart; the counter steps over a file that a
    // killed process of the same pid left behind.
    for (int attempt = 0; fd < 0; ++attempt) {
        tempPath = path + "." + std::to_string(::getpid()) + "." + std::to_string(attempt) + ".tmp";
        fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && (errno != EEXIST || attempt >= 100)) return errno;
    }
    int error = 0;
    if (mode >= 0 && ::fchmod(fd, static_cast<mode_t>(mode)) != 0) error = errno;
    if (error == 0) error = writeAll(fd, static_cast<const uint8_t*>(data), size, 0);
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    int closed = closeChecked(fd);
    if (error == 0) error = closed;
    if (error != 0) ::unlink(tempPath.c_str());
    return error;
}

}  // namespace

int readWholeFile(const std::string& path, std::vector<uint8_t>& out, std::size_t limit) {
    out.clear();
    // O_NONBLOCK so that a FIFO in the file's place cannot hang the caller.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat st {};
    int error = 0;
    if (::fstat(fd, &st) != 0) {
        error = errno;
    } else if (S_ISDIR(st.st_mode)) {
        error = EISDIR;
    } else if (!S_ISREG(st.st_mode)) {
        error = EINVAL;
    }
    out.resize(limit);
    std::size_t got = 0;
    while (error == 0 && got < limit) {
        ssize_t n = ::read(fd, out.data() + got, limit - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
        } else if (n == 0) {
            break;
        } else {
            got += static_cast<std::size_t>(n);
        }
    }
    ::close(fd);
    out.resize(error == 0 ? got : 0);
    return error;
}

int createExclusive(const std::string& path, const void* data, std::size_t size) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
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
    std::string tempPath;
    int error = writeTemporary(path, data, size, -1, tempPath);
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
    int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno;
    int error = lockExclusive(fd);
    if (error == 0)
        error = writeAll(fd, static_cast<const uint8_t*>(data), size, static_cast<off_t>(offset));
    int closed = closeChecked(fd);
    return error != 0 ? error : closed;
}

int replaceAtomically(const std::string& path, const void* data, std::size_t size) {
    struct stat st {};
    int mode = ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
    std::string tempPath;
    int error = writeTemporary(path, data, size, mode, tempPath);
    if (error != 0) return error;
    if (::rename(tempPath.c_str(), path.c_str()) != 0) {
        error = errno;
        ::unlink(tempPath.c_str());
        return error;
    }
    syncDirectory(path);
    return 0;
}

FileLock::FileLock(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0) fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ >= 0 && lockExclusive(fd_) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

FileLock::~FileLock() {
    if (fd_ >= 0) ::close(fd_);
}

void removeStaleTemporaries(const std::string& path) {
    std::size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".";
    const std::string suffix = ".tmp";
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return;
    while (const dirent* entry = ::readdir(d)) {
        std::string name = entry->d_name;
        if (name.size() <= prefix.size() + suffix.size() ||
            name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        // Only our own pattern: digits and one dot between prefix and suffix.
        std::string middle =
            name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
        if (middle.find_first_not_of("0123456789.") != std::string::npos) continue;
        ::unlink((slash == std::string::npos ? name : dir + name).c_str());
    }
    ::closedir(d);
}

}  // namespace zorvane
