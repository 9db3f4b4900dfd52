// Which processes hold an flock on a file, from /proc/locks. Reading it
// takes the kernel's lock table from every flock on the machine, for a time
// that grows with the locks held (about 450 us with 500 doors up), so this
// is only for the rare lock that nothing cheaper explains, read once and
// asked about many files.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <vector>

namespace zorvane {

class FlockHolders {
  public:
    // The table as it stands; empty when there is no /proc/locks.
    static FlockHolders read();

    // The processes that hold (not wait for) an flock on the file, shared
    // or exclusive. A holder the table cannot name (a process of another
    // pid namespace) shows as 0.
    std::vector<pid_t> of(const struct stat& file) const;

  private:
    struct Held {
        unsigned major;
        unsigned minor;
        ino_t inode;
        pid_t pid;
    };
    std::vector<Held> held_;
};

}  // namespace zorvane
