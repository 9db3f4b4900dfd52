// Write marks as open-file-description locks, on Linux.
#include "host/write_mark.h"

#include <fcntl.h>

#include <cerrno>

namespace zorvane {

namespace {

struct flock wholeFile(short type) {
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = 0;
    range.l_len = 0;  // to the end, however the file grows
    range.l_pid = 0;  // the kernel wants 0 for locks of the open file
    return range;
}

}  // namespace

int setWriteMark(int fd) {
    struct flock range = wholeFile(F_WRLCK);
    while (::fcntl(fd, F_OFD_SETLK, &range) != 0) {
        if (errno == EINTR) continue;
        return errno == EACCES ? EAGAIN : errno;
    }
    return 0;
}

MarkSeen markOn(int fd) {
    struct flock range = wholeFile(F_WRLCK);
    if (::fcntl(fd, F_OFD_GETLK, &range) != 0) return MarkSeen::None;
    if (range.l_type == F_WRLCK) return MarkSeen::Write;
    return range.l_type == F_RDLCK ? MarkSeen::Read : MarkSeen::None;
}

}  // namespace zorvane
