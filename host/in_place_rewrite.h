// Writing into a shared file where it lies, under the file's own lock:
// creating it exclusively, writing a slot at an offset, or rewriting it
// whole where the directory takes no temporary for an atomic replace.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zorvane {

// Creates path with O_EXCL and fills it with data. EEXIST when another
// process was first: then nothing of ours is written. The fill is made under
// the file's lock and skips whatever another writer has already put there, so
// a slot written between the creation and the fill survives.
int createExclusive(const std::string& path, const void* data, std::size_t size);

// Writes size bytes at offset into the existing file path, under an
// exclusive lock on the file; bytes between the old end and offset read as
// zeros. ENOENT when the file is missing (it is never created here).
int writeAt(const std::string& path, int64_t offset, const void* data, std::size_t size);

// The same bytes written over the existing file path itself: not atomic,
// so only for a caller that holds the lock every writer of path takes, in
// one write of a size that fits the first page, truncated, then synced.
int rewriteInPlace(const std::string& path, const void* data, std::size_t size);

}  // namespace zorvane
