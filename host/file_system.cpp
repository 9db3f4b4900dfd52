// The system's file calls behind the FileSystem seam.
#include "host/file_system.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace zorvane {

namespace {

class SystemFileSystem final : public FileSystem {
  public:
    int open(const char* path, int flags, mode_t mode) override {
        return ::open(path, flags, mode);
    }
    ssize_t pwrite(int fd, const void* data, std::size_t size, off_t offset) override {
        return ::pwrite(fd, data, size, offset);
    }
    int ftruncate(int fd, off_t size) override { return ::ftruncate(fd, size); }
    int fsync(int fd) override { return ::fsync(fd); }
    int close(int fd) override { return ::close(fd); }
    int rename(const char* from, const char* to) override { return ::rename(from, to); }
    int link(const char* from, const char* to) override { return ::link(from, to); }
    int unlink(const char* path) override { return ::unlink(path); }
};

SystemFileSystem systemCalls;
FileSystem* inUse = &systemCalls;

}  // namespace

FileSystem& systemFileSystem() {
    return systemCalls;
}

FileSystem& fileSystem() {
    return *inUse;
}

void useFileSystem(FileSystem* fs) {
    inUse = fs != nullptr ? fs : &systemCalls;
}

}  // namespace zorvane
