// Opening and reading the files every node shares, on POSIX. These and the
// other shared-file units (file_lock, atomic_replace, in_place_rewrite)
// return 0 or an errno value, so the caller decides what a failure means.
// The directories are shared with other programs and often other accounts,
// so none of them follows a symbolic link in the file's place (ELOOP), uses
// anything but a regular file (EINVAL; EISDIR for a directory), or waits
// for a lock without a limit (ETIMEDOUT).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zorvane {

// What every file made here is created with, the umask on top: the group
// may share it (a BBS that runs its nodes as several users of one group),
// no other account may open it, and so none can lock it.
inline constexpr mode_t kSharedFileMode = 0660;

// An errno value of the shared-file units in a few words for a log line:
// the refusals in the sysop's terms, anything else as strerror says it.
const char* sharedFileError(int error);

// Whether a sysop's own file (which may be a link) is a regular file.
bool isRegularFile(const std::string& path);

enum class Links { Refuse, Follow };

// Reads at most limit bytes from the start of path into out. ENOENT or
// ENOTDIR when there is no such file.
int readWholeFile(const std::string& path, std::vector<uint8_t>& out, std::size_t limit,
                  Links links = Links::Refuse);

// open() for the shared files: non-blocking (a FIFO in the file's place
// cannot hold the door), never through a link unless told, a regular file
// only. A descriptor, or -errno.
int openShared(const std::string& path, int flags, Links links = Links::Refuse);

// pwrite() of all size bytes at offset, through interruptions and short
// writes.
int writeAll(int fd, const uint8_t* data, std::size_t size, off_t offset);

// close() that reports a write the kernel could not complete (NFS, quota).
int closeChecked(int fd);

}  // namespace zorvane
