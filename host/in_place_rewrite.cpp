// In-place writes on POSIX: positioned writes under the file's flock.
#include "host/in_place_rewrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/file_lock.h"
#include "host/file_system.h"
#include "host/safe_open.h"

namespace zorvane {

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

int rewriteInPlace(const std::string& path, const void* data, std::size_t size) {
    int fd = openShared(path, O_WRONLY);
    if (fd < 0) return -fd;
    int error = writeAll(fd, static_cast<const uint8_t*>(data), size, 0);
    if (error == 0 && fileSystem().ftruncate(fd, static_cast<off_t>(size)) != 0) error = errno;
    if (error == 0 && fileSystem().fsync(fd) != 0) error = errno;
    int closed = closeChecked(fd);
    return error != 0 ? error : closed;
}

}  // namespace zorvane
