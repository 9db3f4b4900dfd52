// /proc/locks, one line a lock: "1: FLOCK  ADVISORY  WRITE 2873 fd:01:1234567
// 0 EOF", the device's major and minor in hex; a waiter's line has "->"
// after the number.
#include "host/flock_holders.h"

#include <sys/sysmacros.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace zorvane {

FlockHolders FlockHolders::read() {
    FlockHolders table;
    FILE* locks = std::fopen("/proc/locks", "re");
    if (locks == nullptr) return table;
    char line[256];
    while (std::fgets(line, sizeof line, locks) != nullptr) {
        const char* rest = std::strchr(line, ':');
        if (rest == nullptr) continue;
        ++rest;
        while (*rest == ' ') ++rest;
        if (std::strncmp(rest, "->", 2) == 0) continue;
        char kind[16], mode[16], access[16];
        int pid = 0;
        unsigned major = 0, minor = 0;
        unsigned long long inode = 0;
        if (std::sscanf(rest, "%15s %15s %15s %d %x:%x:%llu", kind, mode, access, &pid, &major,
                        &minor, &inode) != 7 ||
            std::strcmp(kind, "FLOCK") != 0)
            continue;
        table.held_.push_back({major, minor, static_cast<ino_t>(inode), pid > 0 ? pid : 0});
    }
    std::fclose(locks);
    // By inode, so a scan past many nodes finds each one's holders at once.
    std::sort(table.held_.begin(), table.held_.end(),
              [](const Held& a, const Held& b) { return a.inode < b.inode; });
    return table;
}

std::vector<pid_t> FlockHolders::of(const struct stat& file) const {
    std::vector<pid_t> pids;
    auto at = std::lower_bound(held_.begin(), held_.end(), file.st_ino,
                               [](const Held& lock, ino_t inode) { return lock.inode < inode; });
    for (; at != held_.end() && at->inode == file.st_ino; ++at)
        if (at->major == major(file.st_dev) && at->minor == minor(file.st_dev))
            pids.push_back(at->pid);
    return pids;
}

}  // namespace zorvane
