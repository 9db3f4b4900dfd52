// Only a busy node without a door's mark comes here (an older door during
// an upgrade, or such a holder), so /proc/locks is read on this rare path
// alone, never for a node a door of this version holds.
#include "setup/held_from_before.h"

#include <errno.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/lock_file_swap.h"
#include "host/process_account.h"
#include "host/write_mark.h"

namespace zorvane::door {

bool heldOnlyFromBefore(const std::vector<pid_t>& holders, const struct stat& file) {
    if (holders.empty()) return false;
    for (const pid_t pid : holders) {
        // An older door of this account, told by one stat (a process that
        // may not be looked into shows as root's, so root looks further).
        if (const auto owner = processOwner(pid); owner && *owner == ::geteuid() && *owner != 0)
            return false;
        const std::optional<ProcessAccount> account = processAccount(pid);
        if (!account || account->uid == ::geteuid() || !shutOutOf(*account, file)) return false;
    }
    return true;
}

std::vector<pid_t> HolderTable::of(const struct stat& file, bool fresh) {
    std::vector<pid_t> pids;
    if (table_ && !fresh) pids = table_->of(file);
    while (pids.empty() && reads_ < kReadsAClaim) {
        table_ = FlockHolders::read();
        ++reads_;
        pids = table_->of(file);
    }
    return pids;
}

int takeNodeHeldFromBefore(int fd, const std::string& path, HolderTable& holders) {
    struct stat file {};
    if (::fstat(fd, &file) != 0) return -1;
    // Another account's lock file is not this door's to replace.
    if (file.st_uid != ::geteuid() && ::geteuid() != 0) return -1;
    if (!holders.mayLook()) return -1;
    if (!heldOnlyFromBefore(holders.of(file, false), file)) return -1;

    // This door's mark on the old file: a door that finds it free from now
    // on cannot mark it and passes it by. The holder's own read lock (never
    // a door's) refuses the mark too; such a door then passes it by while a
    // claim holds the hint.
    const int marked = setWriteMark(fd);
    if (marked != 0 && (marked != EAGAIN || markOn(fd) != MarkSeen::Read)) return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;  // let go meanwhile

    // A fresh look just before the rename: an older door that took the
    // lock since the table was read is left alone.
    if (!heldOnlyFromBefore(holders.of(file, true), file)) return -1;
    const int fresh = replaceLockFile(fd, path);
    return fresh >= 0 ? fresh : -1;
}

}  // namespace zorvane::door
