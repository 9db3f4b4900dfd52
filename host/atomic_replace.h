// Writing a shared file whole or not at all: a temporary beside it is
// written, synced and then renamed (or hard-linked) into its place, so
// readers and a crash see the old content or the new, never a torn one.
#pragma once

#include <cstddef>
#include <string>

namespace zorvane {

// Creates path whole or not at all: a temporary file beside it is written,
// synced and hard-linked to path, which fails with EEXIST when path exists.
// Falls back to createExclusive on file systems without hard links.
int createAtomically(const std::string& path, const void* data, std::size_t size);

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

// As replaceAtomically, but the new file takes the permission bits, group
// and (run as root) owner of the file model: a backup as open as the file
// it keeps, whatever the umask of the sysop who made it.
int replaceAtomicallyAs(const std::string& path, const std::string& model, const void* data,
                        std::size_t size);

// Removes the temporary file a writer of path killed before its rename left
// beside it. Only safe while holding the lock every writer of path takes;
// replaceAtomically does it itself when the temporary is in its way.
void removeStaleTemporaries(const std::string& path);

}  // namespace zorvane
