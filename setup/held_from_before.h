// A node lock held by a process that opened the file before its bits were
// tightened (left 0644 by an older version), whose account cannot open it
// now: no door, and no one can make it let go. The node is not busy, only
// taken hostage, and is had by putting a fresh lock file in its place.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "host/flock_holders.h"

namespace zorvane::door {

// /proc/locks as one claim reads it: at the first node that needs it, kept
// for the nodes after, read again for a last look before a replacement. A
// read of more than a page is no snapshot (the kernel lets go of its table
// between pages, and lines move), so a held lock that it names no holder of
// is looked up in a new read, a few times a claim at most.
class HolderTable {
  public:
    // The holders of the file's flock; fresh: from a new read.
    std::vector<pid_t> of(const struct stat& file, bool fresh);
    // Whether one more node may be looked into. Each look reads the
    // holder's account (about 20 us for root, who cannot tell it by the
    // owner of /proc/<pid>), so a claim past hundreds of older doors in an
    // upgrade looks into the first kLooksAClaim and passes the rest by as
    // busy, as before.
    bool mayLook() { return looks_++ < kLooksAClaim; }

  private:
    static constexpr int kReadsAClaim = 4;
    static constexpr int kLooksAClaim = 64;
    std::optional<FlockHolders> table_;
    int reads_ = 0;
    int looks_ = 0;
};

// Whether every holder of the file's flock is another account that the
// file's bits shut out: an older door of this account, root, a member of
// the file's group, or a holder /proc does not show has a right to it.
bool heldOnlyFromBefore(const std::vector<pid_t>& holders, const struct stat& file);

// For a node whose lock file (fd, at path) is held and carries no door's
// mark: a fresh file in its place, locked and marked, when every holder is
// such a process; fd itself when the lock was let go meanwhile (then held
// by fd); -1 when it stays busy. Only for a claim that holds the node hint,
// so no two claims replace one file.
int takeNodeHeldFromBefore(int fd, const std::string& path, HolderTable& holders);

}  // namespace zorvane::door
