// The calls of the shared-file units that a crash or a power cut can see:
// making, writing, syncing and naming files. They all go through one
// FileSystem, the system's own unless a test puts another in its place, so
// the order that durability rests on (a temporary synced before its
// rename, the directory synced after) can be watched and its failures made.
// One virtual call per operation; the bytes go through untouched.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace zorvane {

class FileSystem {
  public:
    virtual ~FileSystem() = default;
    // Each as the POSIX call of its name: -1 with errno set on failure.
    virtual int open(const char* path, int flags, mode_t mode) = 0;
    virtual ssize_t pwrite(int fd, const void* data, std::size_t size, off_t offset) = 0;
    virtual int ftruncate(int fd, off_t size) = 0;
    virtual int fsync(int fd) = 0;
    virtual int close(int fd) = 0;
    virtual int rename(const char* from, const char* to) = 0;
    virtual int link(const char* from, const char* to) = 0;
    virtual int unlink(const char* path) = 0;
};

// The system's own calls.
FileSystem& systemFileSystem();

// The one the shared-file units use: the system's, or what useFileSystem
// put in its place.
FileSystem& fileSystem();

// For tests: fs takes the system's place until it is called again with
// nullptr. The program never calls it.
void useFileSystem(FileSystem* fs);

}  // namespace zorvane
