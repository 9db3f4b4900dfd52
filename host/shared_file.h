// The POSIX file operations behind the files that every node shares: each
// returns 0 or an errno value, so the caller decides what a failure means.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zorvane {

// Reads at most limit bytes from the start of path into out. ENOENT or
// ENOTDIR when there is no such file; EISDIR or EINVAL for something that is
// not a regular file (a directory, a FIFO), which is never waited on.
int readWholeFile(const std::string& path, std::vector<uint8_t>& out, std::size_t limit);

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

// Replaces path by a file holding data: a temporary file beside it is
// written, synced and renamed over it, so readers and a crash see the old
// content or the new, whole. The old file's permissions are kept.
int replaceAtomically(const std::string& path, const void* data, std::size_t size);

// Removes the temporary files that writers of path killed before their
// rename left beside it ("<path>.<pid>.<n>.tmp"). Only safe while holding
// the lock every writer of path takes.
void removeStaleTemporaries(const std::string& path);

// An exclusive advisory lock on a lock file, held for the object's life.
// Falls back to a read-only open where the file cannot be created; when it
// cannot be opened at all, held() is false and the caller goes on unlocked.
class FileLock {
  public:
    explicit FileLock(const std::string& path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool held() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

}  // namespace zorvane
