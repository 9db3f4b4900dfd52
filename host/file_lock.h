// The POSIX file operations behind the files that every node shares: each
// returns 0 or an errno value, so the caller decides what a failure means.
// The directories are shared with other programs and often other accounts,
// so none of these follows a symbolic link in the file's place (ELOOP), uses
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

// The longest a lock is waited for while its holder stays the same; then
// the caller goes on as for a lock it cannot have. A lock that keeps
// changing hands (many nodes quitting at once) is waited for up to
// kLockQueueMs.
inline constexpr int kLockWaitMs = 2000;
inline constexpr int kLockQueueMs = 30'000;

// The end of a wait as the program would have it: set once by a program
// that ends on signals, it says when the first came (CLOCK_MONOTONIC
// microseconds, 0: none), and a lock wait then also ends kLockWaitMs after
// that, so the wind-up after a signal stays bounded as a whole.
void setEndRequestedClock(int64_t (*endRequestedAtUs)());

// An errno value of these functions in a few words for a log line: the
// refusals in the sysop's terms, anything else as strerror says it.
const char* sharedFileError(int error);

// Whether a sysop's own file (which may be a link) is a regular file.
bool isRegularFile(const std::string& path);

enum class Links { Refuse, Follow };

// Reads at most limit bytes from the start of path into out. ENOENT or
// ENOTDIR when there is no such file.
int readWholeFile(const std::string& path, std::vector<uint8_t>& out, std::size_t limit,
                  Links links = Links::Refuse);

// Creates path with O_EXCL and fills it with data. EEXIST when another
// process was first: then nothing of ours is written. The fill is made under
// the file's lock and skips whatever another writer has already put there, so
// a slot written between the creation and the fill survives.
int createExclusive(const std::string& path, const void* data, std::size_t size);

// Creates path whole or not at all: a temporary file beside it is written,
// synced and hard-linked to path, which fails with EEXIST when path exists.
// Falls back to createExclusive on file systems without hard links.
int createAtomically(const std::string& path, const void* data, std::size_t size);

// Writes size bytes at offset into the existing file path, under an
// exclusive lock on the file; bytes between the old end and offset read as
// zeros. ENOENT when the file is missing (it is never created here).
int writeAt(const std::string& path, int64_t offset, const void* data, std::size_t size);

// Replaces path by a file holding data: "<path>.tmp" is written, synced and
// renamed over it, so readers and a crash see the old content or the new,
// whole. The old file's permission bits, and its group where the process
// may set it, are kept. Only one writer at a time: the caller holds the lock
// every writer of path takes, so a temporary found in the way is a dead
// writer's and is removed. With inPlace given, where the directory takes no
// new file but path is writable, path is rewritten in place (one write,
// then fsync) and *inPlace says so; that is only sound under the lock.
//
// The rename is made to survive a power cut by a sync of the directory;
// DirectorySync::Later leaves that to the caller (syncDirectoryOf), to be
// done after it lets the lock go, so the next writer does not wait for it.
enum class DirectorySync { Now, Later };
int replaceAtomically(const std::string& path, const void* data, std::size_t size,
                      bool* inPlace = nullptr, DirectorySync sync = DirectorySync::Now);
void syncDirectoryOf(const std::string& path);

// Removes the temporary file a writer of path killed before its rename left
// beside it. Only safe while holding the lock every writer of path takes;
// replaceAtomically does it itself when the temporary is in its way.
void removeStaleTemporaries(const std::string& path);

// Opens (creating it with kSharedFileMode) a file that is only ever locked,
// never written: a descriptor, or -errno. Falls back to a read-only open
// where the file cannot be created or written. A lock file of this account
// that other accounts may open (made by an older version) loses those bits.
int openLockFile(const std::string& path);

// An exclusive advisory lock on a lock file, held for the object's life.
// When the file cannot be opened or the lock is held elsewhere for
// kLockWaitMs, held() is false and error() says why: the caller then writes
// nothing.
class FileLock {
  public:
    explicit FileLock(const std::string& path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool held() const { return fd_ >= 0; }
    int error() const { return error_; }

  private:
    int fd_ = -1;
    int error_ = 0;
};

}  // namespace zorvane
