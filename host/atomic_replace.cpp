// Atomic creation and replacement on POSIX: temporary, fsync, link or
// rename, then the directory's fsync.
#include "host/atomic_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "host/file_system.h"
#include "host/in_place_rewrite.h"
#include "host/new_file_owner.h"
#include "host/safe_open.h"

namespace zorvane {

namespace {

std::string directoryOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes a rename or link inside the directory survive a power cut.
void syncDirectory(const std::string& path) {
    int fd = fileSystem().open(directoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) return;
    fileSystem().fsync(fd);
    fileSystem().close(fd);
}

// Fills a new temporary file and syncs it; it is unlinked again on failure.
int fillTemporary(int fd, const std::string& tempPath, const void* data, std::size_t size) {
    int error = writeAll(fd, static_cast<const uint8_t*>(data), size, 0);
    if (error == 0 && fileSystem().fsync(fd) != 0) error = errno;
    int closed = closeChecked(fd);
    if (error == 0) error = closed;
    if (error != 0) fileSystem().unlink(tempPath.c_str());
    return error;
}

// The one temporary of a locked writer: O_EXCL, and a file in the way is a
// dead writer's (or planted), removed once.
int openLockedTemporary(const std::string& tempPath) {
    int fd = -1;
    for (int attempt = 0; attempt < 2 && fd < 0; ++attempt) {
        fd = openCreating(tempPath, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          kSharedFileMode);
        if (fd < 0 && errno == EEXIST && attempt == 0) {
            fileSystem().unlink(tempPath.c_str());
            continue;
        }
        if (fd < 0) return -errno;
    }
    return fd;
}

}  // namespace

int createAtomically(const std::string& path, const void* data, std::size_t size) {
    // The pid keeps two creators apart (no lock is needed to create); the
    // counter steps over a file that a killed process of the same pid left.
    std::string tempPath;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        tempPath = path + "." + std::to_string(::getpid()) + "." + std::to_string(attempt) + ".tmp";
        fd = openCreating(tempPath, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          kSharedFileMode);
        if (fd < 0 && (errno != EEXIST || attempt >= 100)) return errno;
    }
    int error = fillTemporary(fd, tempPath, data, size);
    if (error != 0) return error;
    if (fileSystem().link(tempPath.c_str(), path.c_str()) != 0) error = errno;
    fileSystem().unlink(tempPath.c_str());
    if (error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EMLINK)
        return createExclusive(path, data, size);
    if (error == 0) syncDirectory(path);
    return error;
}

namespace {

// The rename behind replaceAtomically; the new file takes the permission
// bits, group and (for root) owner of model, or of the old file.
int replaceWith(const std::string& path, const struct stat* model, const void* data,
                std::size_t size, bool* inPlace, DirectorySync sync) {
    if (inPlace != nullptr) *inPlace = false;
    struct stat old {};
    const bool existed = ::lstat(path.c_str(), &old) == 0;
    if (existed && S_ISLNK(old.st_mode)) return ELOOP;
    if (existed && !S_ISREG(old.st_mode)) return S_ISDIR(old.st_mode) ? EISDIR : EINVAL;
    if (model == nullptr && existed) model = &old;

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
    if (model != nullptr) {
        // Root keeps the owner too; anyone else keeps the group where it is
        // one of theirs. Neither is worth failing the rewrite over.
        [[maybe_unused]] int ignored =
            ::fchown(fd, ::geteuid() == 0 ? model->st_uid : static_cast<uid_t>(-1), model->st_gid);
        if (::fchmod(fd, model->st_mode & 07777) != 0) {
            int error = errno;
            fileSystem().close(fd);
            fileSystem().unlink(tempPath.c_str());
            return error;
        }
    }
    int error = fillTemporary(fd, tempPath, data, size);
    if (error != 0) return error;
    if (fileSystem().rename(tempPath.c_str(), path.c_str()) != 0) {
        error = errno;
        fileSystem().unlink(tempPath.c_str());
        return error;
    }
    if (sync == DirectorySync::Now) syncDirectory(path);
    return 0;
}

}  // namespace

int replaceAtomically(const std::string& path, const void* data, std::size_t size, bool* inPlace,
                      DirectorySync sync) {
    return replaceWith(path, nullptr, data, size, inPlace, sync);
}

int replaceAtomicallyAs(const std::string& path, const std::string& model, const void* data,
                        std::size_t size) {
    struct stat like {};
    if (::stat(model.c_str(), &like) != 0) return errno;
    return replaceWith(path, &like, data, size, nullptr, DirectorySync::Now);
}

void syncDirectoryOf(const std::string& path) {
    syncDirectory(path);
}

void removeStaleTemporaries(const std::string& path) {
    fileSystem().unlink((path + ".tmp").c_str());
}

}  // namespace zorvane
