// Telling standard error from the caller's line by the files behind them.
#include "line/sysop_stderr.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace zorvane::door {

bool standardErrorIsCallersLine(int callerOutputFd) {
    struct stat err {
    }, out{};
    if (::fstat(STDERR_FILENO, &err) != 0) return false;
    if (::fstat(callerOutputFd, &out) == 0 && err.st_dev == out.st_dev && err.st_ino == out.st_ino)
        return true;
    // Two terminals may still be one screen (a pty and its /dev/tty).
    return ::isatty(STDERR_FILENO) && ::isatty(callerOutputFd);
}

bool tellSysop(int callerOutputFd, std::string_view line) {
    if (standardErrorIsCallersLine(callerOutputFd)) return false;
    std::string text = "zorvane: " + std::string(line) + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
    return true;
}

}  // namespace zorvane::door
