// Safe opening on POSIX: no links, no FIFOs or devices, reads with a limit.
#include "host/safe_open.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/file_system.h"
#include "host/new_file_owner.h"

namespace zorvane {

namespace {

// 0 for a regular file, EISDIR for a directory, EINVAL for anything else (a
// FIFO, a device, a socket), which is never read, written or waited on.
int regularFileError(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return errno;
    if (S_ISDIR(st.st_mode)) return EISDIR;
    return S_ISREG(st.st_mode) ? 0 : EINVAL;
}

}  // namespace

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

int openShared(const std::string& path, int flags, Links links) {
    flags |= O_NONBLOCK | O_CLOEXEC | (links == Links::Refuse ? O_NOFOLLOW : 0);
    int fd = openCreating(path, flags, kSharedFileMode);
    if (fd < 0) return -errno;
    if (int error = regularFileError(fd); error != 0) {
        fileSystem().close(fd);
        return -error;
    }
    return fd;
}

int writeAll(int fd, const uint8_t* data, std::size_t size, off_t offset) {
    while (size > 0) {
        ssize_t n = fileSystem().pwrite(fd, data, size, offset);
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

int closeChecked(int fd) {
    return fileSystem().close(fd) == 0 || errno == EINTR ? 0 : errno;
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
    fileSystem().close(fd);
    out.resize(error == 0 ? got : 0);
    return error;
}

}  // namespace zorvane
