// New shared files made by root, handed to the directory's owner.
#include "host/new_file_owner.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/file_system.h"

namespace zorvane {

namespace {

std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

int giveToDirectoryOwner(int fd, const std::string& path, mode_t mode) {
    if (::geteuid() != 0) return 0;
    struct stat dir {};
    if (::stat(directoryOf(path).c_str(), &dir) != 0) return errno;
    // Root's own directory: root's files, as the umask makes them.
    if (dir.st_uid == 0 && dir.st_gid == 0) return 0;
    if (::fchown(fd, dir.st_uid, dir.st_gid) != 0) return errno;
    // Root's umask (often 022) is not the door's: the group that shares
    // the directory shares the file, as when the door makes it.
    if (::fchmod(fd, mode) != 0) return errno;
    return 0;
}

int openCreating(const std::string& path, int flags, mode_t mode) {
    if (::geteuid() != 0 || (flags & O_CREAT) == 0)
        return fileSystem().open(path.c_str(), flags, mode);
    // Found (no O_CREAT: an existing file costs the one open it always
    // did) or made here (O_EXCL); a file that comes or goes in between is
    // looked for again, a few times.
    for (int attempt = 0; attempt < 3; ++attempt) {
        int fd;
        if ((flags & O_EXCL) == 0) {
            fd = fileSystem().open(path.c_str(), flags & ~O_CREAT, mode);
            if (fd >= 0 || errno != ENOENT) return fd;
        }
        fd = fileSystem().open(path.c_str(), flags | O_EXCL, mode);
        if (fd >= 0) {
            if (int error = giveToDirectoryOwner(fd, path, mode); error != 0) {
                fileSystem().unlink(path.c_str());
                fileSystem().close(fd);
                errno = error;
                return -1;
            }
            return fd;
        }
        if (errno != EEXIST || (flags & O_EXCL) != 0) return -1;
    }
    return -1;
}

int makeSharedFolder(const std::string& path, mode_t mode) {
    if (::mkdir(path.c_str(), mode) != 0) return errno;
    if (::geteuid() != 0) return 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat made {};
    int error = ::fstat(fd, &made) != 0 ? errno : 0;
    // The folder's own mode keeps the setgid bit a setgid parent gave it.
    if (error == 0) error = giveToDirectoryOwner(fd, path, mode | (made.st_mode & S_ISGID));
    ::close(fd);
    if (error != 0) ::rmdir(path.c_str());
    return error;
}

}  // namespace zorvane
