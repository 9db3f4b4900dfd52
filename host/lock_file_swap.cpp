// The fresh file is made beside the old one under a name of this process,
// set up whole, and renamed over it, so the path always names a lock file.
#include "host/lock_file_swap.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/file_system.h"
#include "host/safe_open.h"
#include "host/write_mark.h"

namespace zorvane {

namespace {

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The fresh file at temporary, as the old one was; a descriptor or -errno.
int makeLike(const std::string& temporary, const struct stat& old) {
    const int flags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = fileSystem().open(temporary.c_str(), flags, kSharedFileMode);
    if (fd < 0 && errno == EEXIST) {  // a process of this pid died here
        fileSystem().unlink(temporary.c_str());
        fd = fileSystem().open(temporary.c_str(), flags, kSharedFileMode);
    }
    if (fd < 0) return -errno;
    // Its group as before, so a BBS whose nodes share one keeps it; root
    // keeps the owner too.
    const uid_t owner = ::geteuid() == 0 ? old.st_uid : static_cast<uid_t>(-1);
    int error = 0;
    if (::fchown(fd, owner, old.st_gid) != 0 || ::fchmod(fd, old.st_mode & kSharedFileMode) != 0)
        error = errno;
    else if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        error = errno;
    else
        error = setWriteMark(fd);
    if (error != 0) {
        fileSystem().unlink(temporary.c_str());
        fileSystem().close(fd);
        return -error;
    }
    return fd;
}

}  // namespace

int replaceLockFile(int old, const std::string& path) {
    struct stat was {};
    if (::fstat(old, &was) != 0) return -errno;
    const std::string temporary = path + "." + std::to_string(::getpid()) + ".new";
    const int fd = makeLike(temporary, was);
    if (fd < 0) return fd;
    struct stat named {};
    int error = 0;
    if (::lstat(path.c_str(), &named) != 0)
        error = errno;
    else if (!sameFile(named, was))
        error = EAGAIN;  // replaced already: not this one's to replace
    else if (fileSystem().rename(temporary.c_str(), path.c_str()) != 0)
        error = errno;
    if (error != 0) {
        fileSystem().unlink(temporary.c_str());
        fileSystem().close(fd);
        return -error;
    }
    return fd;
}

bool lockFileStillAt(const struct stat& held, const std::string& path) {
    struct stat named {};
    return held.st_ino != 0 && ::lstat(path.c_str(), &named) == 0 && sameFile(held, named);
}

}  // namespace zorvane
