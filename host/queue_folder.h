// A folder of small files that wait their turn, one per job: how processes
// that want the same locked file rewritten hand their jobs to whichever of
// them holds the lock, which does them all in one go. A job's file is
// "<stem>.q" while it waits and "<stem>.a" once a holder has taken it (and
// later written its answer there); the stems sort in the order the jobs
// were queued (CLOCK_MONOTONIC nanoseconds, then the pid).
//
// Taking, answering and removing are the lock holder's; only adding and
// withdrawing its own job are done without the lock. A rename decides
// between a holder taking a job and its owner withdrawing it: one of them
// wins, never both.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zorvane {

class QueueFolder {
  public:
    // folder: the folder's path, without a closing '/'.
    explicit QueueFolder(std::string folder) : folder_(std::move(folder)) {}

    // Adds a job holding data, making the folder (with the door's bits)
    // when it is missing: 0 and the job's stem, or an errno value. A folder
    // that is a link, no folder, or open to other accounts is refused
    // (ELOOP, ENOTDIR, EPERM).
    int add(const void* data, std::size_t size, std::string& stem) const;

    // The stems of the waiting jobs, in queue order (none when there is no
    // folder). Taken jobs older than staleSeconds are removed on the way:
    // their owners have stopped waiting long ago.
    int list(std::vector<std::string>& stems, int64_t staleSeconds) const;

    // A job's file read whole (at most limit bytes), waiting or taken. A
    // link is ELOOP; a file that is not the door's (neither its account's
    // nor made for the folder's group), EPERM. A waiting job is opened for
    // its answer too: *fd is left open for answer(), or -1.
    int readWaiting(const std::string& stem, std::vector<uint8_t>& out, std::size_t limit,
                    int* fd) const;
    int readTaken(const std::string& stem, std::vector<uint8_t>& out, std::size_t limit) const;

    // Whether the folder is there (a job was ever queued).
    bool exists() const;
    // Whether the job is still waiting, untaken; whether it is taken and
    // not yet removed.
    bool waiting(const std::string& stem) const;
    bool taken(const std::string& stem) const;
    // The two locks a holder holds in turn, one a round, that its waiters
    // wait on (inside the folder).
    std::string gatePath(int which) const {
        return folder_ + (which == 0 ? "/GATE0.LCK" : "/GATE1.LCK");
    }

    // Holder: marks a waiting job taken (ENOENT: its owner withdrew it).
    int take(const std::string& stem) const;
    // Holder: writes a taken job's answer over its content through the
    // descriptor readWaiting left open, and closes it.
    static int answer(int fd, const void* data, std::size_t size);
    // Closes such a descriptor unanswered.
    static void drop(int fd);
    // Makes the renames of take() survive a power cut.
    int sync() const;

    // Owner: takes its waiting job back; ENOENT when a holder took it.
    int withdraw(const std::string& stem) const;
    // Removes a taken job (its answer read, or never to be).
    void remove(const std::string& stem) const;

    const std::string& path() const { return folder_; }

  private:
    int checkFolder(struct stat* st) const;
    int readJob(const std::string& name, std::vector<uint8_t>& out, std::size_t limit,
                int* fd) const;

    std::string folder_;
    // The folder as list() found it, for the owner checks of its jobs.
    mutable struct stat listed_ {};
    mutable bool haveListed_ = false;
};

}  // namespace zorvane
