// The recording file system: each call written down, then made by the
// system, or failed on request.
#include "tests/support/recording_file_system.h"

#include <cerrno>
#include <utility>

namespace zorvane::testing {

RecordingFileSystem::RecordingFileSystem(std::string folder) : folder_(std::move(folder)) {
    while (folder_.size() > 1 && folder_.back() == '/') folder_.pop_back();
    useFileSystem(this);
}

RecordingFileSystem::~RecordingFileSystem() {
    useFileSystem(nullptr);
}

void RecordingFileSystem::failNext(const std::string& kind, int error) {
    failKind_ = kind;
    failError_ = error;
}

std::string RecordingFileSystem::name(const std::string& path) const {
    if (path == folder_) return ".";
    if (path.compare(0, folder_.size() + 1, folder_ + "/") == 0)
        return path.substr(folder_.size() + 1);
    return path;
}

bool RecordingFileSystem::record(const std::string& call, const std::string& kind) {
    calls.push_back(call);
    if (kind != failKind_) return false;
    failKind_.clear();
    calls.back() += " failed";
    errno = failError_;
    return true;
}

template <typename Result>
Result RecordingFileSystem::recorded(Result result) {
    if (result < 0) calls.back() += " failed";
    return result;
}

int RecordingFileSystem::open(const char* path, int flags, mode_t mode) {
    if (record("open " + name(path), "open")) return -1;
    int fd = recorded(systemFileSystem().open(path, flags, mode));
    if (fd >= 0) openNames_[fd] = name(path);
    return fd;
}

ssize_t RecordingFileSystem::pwrite(int fd, const void* data, std::size_t size, off_t offset) {
    if (record("write " + openNames_[fd], "write")) return -1;
    return recorded(systemFileSystem().pwrite(fd, data, size, offset));
}

int RecordingFileSystem::ftruncate(int fd, off_t size) {
    if (record("ftruncate " + openNames_[fd], "ftruncate")) return -1;
    return recorded(systemFileSystem().ftruncate(fd, size));
}

int RecordingFileSystem::fsync(int fd) {
    if (record("fsync " + openNames_[fd], "fsync")) return -1;
    return recorded(systemFileSystem().fsync(fd));
}

int RecordingFileSystem::close(int fd) {
    // A close made to fail still lets the descriptor go, as close() does
    // on Linux.
    const bool failing = record("close " + openNames_[fd], "close");
    const int error = errno;
    openNames_.erase(fd);
    if (!failing) return recorded(systemFileSystem().close(fd));
    systemFileSystem().close(fd);
    errno = error;
    return -1;
}

int RecordingFileSystem::rename(const char* from, const char* to) {
    if (record("rename " + name(from) + " " + name(to), "rename")) return -1;
    return recorded(systemFileSystem().rename(from, to));
}

int RecordingFileSystem::link(const char* from, const char* to) {
    if (record("link " + name(from) + " " + name(to), "link")) return -1;
    return recorded(systemFileSystem().link(from, to));
}

int RecordingFileSystem::unlink(const char* path) {
    if (record("unlink " + name(path), "unlink")) return -1;
    return recorded(systemFileSystem().unlink(path));
}

}  // namespace zorvane::testing
