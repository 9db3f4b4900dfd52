// rename() within the inbound's file system: unlike link() it needs no
// right to the file itself, which the mailer's account owns, so the
// kernel's hard-link protection does not stand in its way.
#include "league/refused_packets.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/new_file_owner.h"

namespace zorvane {

namespace {

// RENAME_NOREPLACE where the file system has it; otherwise a look first,
// in a folder only this account writes into.
int renameNoReplace(const std::string& from, int dirFd, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), dirFd, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    struct stat st {};
    if (::fstatat(dirFd, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    if (errno != ENOENT) return errno;
    return ::renameat(AT_FDCWD, from.c_str(), dirFd, to.c_str()) == 0 ? 0 : errno;
}

}  // namespace

BadFolder::BadFolder(const std::string& inbound) : inbound_(inbound), path_(inbound + "/bad") {
    if (const int made = makeSharedFolder(path_, 0770); made != 0 && made != EEXIST) {
        fault_ = "cannot make " + path_ + ": " + std::strerror(made);
        return;
    }
    int fd = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        fault_ = errno == ELOOP || errno == ENOTDIR
                     ? path_ + " is not a folder"
                     : "cannot open " + path_ + ": " + std::strerror(errno);
        return;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        fault_ = path_ + " is not a folder of this account's";
        ::close(fd);
        return;
    }
    fd_ = fd;
}

BadFolder::~BadFolder() {
    if (fd_ >= 0) ::close(fd_);
}

int BadFolder::take(const std::string& name, std::string& where) const {
    if (fd_ < 0) return ENOTDIR;
    const std::string from = inbound_ + "/" + name;
    for (int n = 0; n < 100; ++n) {
        std::string to = name + (n == 0 ? "" : "." + std::to_string(n));
        int result = renameNoReplace(from, fd_, to);
        if (result == 0) where = path_ + "/" + to;
        if (result != EEXIST) return result;
    }
    return EEXIST;
}

}  // namespace zorvane
