// The account a running process acts as, from /proc/<pid>/status, and
// whether a file's permission bits let that account open the file today.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <vector>

namespace zorvane {

struct ProcessAccount {
    uid_t uid;                // effective
    std::vector<gid_t> gids;  // effective and supplementary
    bool overridesBits;       // may open files whatever their bits say
};

// nullopt when the process is gone or /proc does not show it.
std::optional<ProcessAccount> processAccount(pid_t pid);

// The owner of the process's /proc entry, one stat: its effective uid, or
// root's for a process that may not be looked into (set-uid, for one).
std::optional<uid_t> processOwner(pid_t pid);

// Whether the file's bits let the account neither read nor write it: it
// can hold the file open only through a descriptor from before.
bool shutOutOf(const ProcessAccount& account, const struct stat& file);

}  // namespace zorvane
