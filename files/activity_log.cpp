// Appending event lines to the shared activity log.
#include "files/activity_log.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "host/new_file_owner.h"

namespace zorvane {

std::string formatLogLine(const std::tm& local, int node, std::string_view text) {
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d node %d  ",
                  local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec, node);
    std::string line = stamp;
    for (char c : text) line.push_back(c == '\n' || c == '\r' ? ' ' : c);
    line.push_back('\n');
    return line;
}

// Opened for each line and closed again: a log that logrotate renamed (or
// the sysop removed) is made anew at its path by the next line, not written
// on under its old name until the visit ends.
int ActivityLog::open() {
    // Non-blocking, so that a FIFO in the log's place cannot hold the door;
    // a regular file only.
    const int flags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK |
                      (links_ == Links::Refuse ? O_NOFOLLOW : 0);
    int fd = openCreating(path_, flags, kSharedFileMode);
    if (fd < 0) {
        complainOnce(sharedFileError(errno));
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        complainOnce(sharedFileError(EINVAL));
        return -1;
    }
    return fd;
}

void ActivityLog::complainOnce(const char* what) {
    if (complained_) return;
    complained_ = true;
    if (::isatty(STDERR_FILENO)) return;
    std::string note = "zorvane: cannot write the activity log " + path_ + ": " + what + "\n";
    [[maybe_unused]] ssize_t ignored = ::write(STDERR_FILENO, note.data(), note.size());
}

bool ActivityLog::write(std::string_view text) {
    const int fd = open();
    if (fd < 0) return false;
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    std::string line = formatLogLine(local, node_, text);
    // One write, so lines of nodes writing at once never interleave.
    ssize_t n;
    do {
        n = ::write(fd, line.data(), line.size());
    } while (n < 0 && errno == EINTR);
    const int writeErrno = errno;
    ::close(fd);
    if (n != static_cast<ssize_t>(line.size())) {
        complainOnce(n < 0 ? std::strerror(writeErrno) : "short write");
        return false;
    }
    return true;
}

}  // namespace zorvane
