// Node locks: the file's only content is the lock on it. It is never
// unlinked: removing a lock file while another process opens it would let
// two processes each hold a lock on a different file of the same name.
#include "setup/node_claim.h"

#include <errno.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstring>
#include <utility>

#include "files/file_names.h"
#include "host/file_lock.h"

namespace zorvane::door {

namespace {

// Names are cut to 35 characters before they get here; a planted file is
// read no further than this.
constexpr std::size_t kLockNameMax = 64;

// The descriptor of the node's lock file, locked; -1 when it is held
// elsewhere (errnoOut EWOULDBLOCK) or cannot be opened.
int tryLock(const std::string& path, int& errnoOut) {
    // Made so that no other account can open it: flock needs only a
    // read-only descriptor, so a readable lock file is one anyone can seize.
    int fd = openLockFile(path);
    if (fd < 0) {
        errnoOut = -fd;
        return -1;
    }
    // flock, not fcntl: it belongs to the open file, so two claims in one
    // process exclude each other as two processes do.
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        errnoOut = errno;
        ::close(fd);
        return -1;
    }
    return fd;
}

// The end of a claim: the caller's name goes, the lock with the descriptor.
void letGo(int fd) {
    if (fd < 0) return;
    [[maybe_unused]] int ignored = ::ftruncate(fd, 0);
    ::close(fd);
}

}  // namespace

std::optional<NodeClaim> NodeClaim::claimLowest(const std::string& dir, int maxNodes,
                                                std::string& error, Failure* why) {
    int openErrno = 0;
    std::string failedPath;
    for (int node = 1; node <= maxNodes; ++node) {
        int why = 0;
        std::string path = nodeLockPath(dir, node);
        int fd = tryLock(path, why);
        if (fd >= 0) return NodeClaim(node, fd);
        if (why != EWOULDBLOCK && openErrno == 0) {
            openErrno = why;
            failedPath = path;
        }
    }
    // A lock file that cannot be made is the sysop's to fix, even when the
    // other nodes are busy too.
    const Failure failure = openErrno != 0 ? Failure::NoLockFile : Failure::AllBusy;
    if (why != nullptr) *why = failure;
    if (failure == Failure::NoLockFile) {
        error = "cannot make the node lock file " + failedPath + ": " + std::strerror(openErrno);
    } else {
        error = maxNodes == 1 ? std::string("the one node is busy; please call again later.")
                              : "all " + std::to_string(maxNodes) +
                                    " nodes are busy; please call again later.";
    }
    return std::nullopt;
}

NodeClaim NodeClaim::claimGiven(const std::string& dir, int node) {
    int why = 0;
    return NodeClaim(node, tryLock(nodeLockPath(dir, node), why));
}

NodeClaim::NodeClaim(NodeClaim&& other) noexcept
    : node_(other.node_), fd_(std::exchange(other.fd_, -1)) {}

NodeClaim& NodeClaim::operator=(NodeClaim&& other) noexcept {
    if (this != &other) {
        letGo(fd_);
        node_ = other.node_;
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

NodeClaim::~NodeClaim() {
    letGo(fd_);
}

void NodeClaim::nameCaller(const std::string& name) {
    if (fd_ < 0) return;
    const std::string line = name.substr(0, kLockNameMax) + "\n";
    // A lock file opened read-only (not the door's to write) keeps no name.
    if (::ftruncate(fd_, 0) == 0) {
        [[maybe_unused]] ssize_t ignored = ::pwrite(fd_, line.data(), line.size(), 0);
    }
}

std::string callerInLockFile(int fd) {
    char bytes[kLockNameMax + 1];
    ssize_t n;
    while ((n = ::pread(fd, bytes, sizeof bytes, 0)) < 0 && errno == EINTR) {
    }
    if (n <= 0) return "";
    std::string name(bytes, static_cast<std::size_t>(n));
    return name.substr(0, name.find('\n'));
}

}  // namespace zorvane::door
