// A file system for tests that does what the system's does and writes down
// every call the shared-file units make, in order ("fsync SCORES.tmp"), so a
// test can assert the order that durability rests on; it can also make one
// chosen call fail as a full disk or a lost server would.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "host/file_system.h"

namespace zorvane::testing {

class RecordingFileSystem : public FileSystem {
  public:
    // Names inside folder are written down relative to it, the folder itself
    // as "."; the shared-file units use this file system until it goes.
    explicit RecordingFileSystem(std::string folder);
    ~RecordingFileSystem() override;
    RecordingFileSystem(const RecordingFileSystem&) = delete;
    RecordingFileSystem& operator=(const RecordingFileSystem&) = delete;

    // "open NAME", "write NAME", "ftruncate NAME", "fsync NAME", "close
    // NAME", "rename FROM TO", "link FROM TO", "unlink NAME"; a call that
    // failed has " failed" after it.
    std::vector<std::string> calls;

    // The next call of this kind ("fsync", "rename", ...) fails with error
    // without reaching the system.
    void failNext(const std::string& kind, int error);

    int open(const char* path, int flags, mode_t mode) override;
    ssize_t pwrite(int fd, const void* data, std::size_t size, off_t offset) override;
    int ftruncate(int fd, off_t size) override;
    int fsync(int fd) override;
    int close(int fd) override;
    int rename(const char* from, const char* to) override;
    int link(const char* from, const char* to) override;
    int unlink(const char* path) override;

  private:
    std::string name(const std::string& path) const;
    // Writes the call down; true when it is the one to fail.
    bool record(const std::string& call, const std::string& kind);
    // Marks the call written down last as failed when result says so.
    template <typename Result>
    Result recorded(Result result);

    std::string folder_;
    std::map<int, std::string> openNames_;
    std::string failKind_;
    int failError_ = 0;
};

}  // namespace zorvane::testing
