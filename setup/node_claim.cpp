// Node locks: the file's only content is the lock on it. It is never
// unlinked: removing a lock file while another process opens it would let
// two processes each hold a lock on a different file of the same name.
//
// A claim starts at the hint, the lowest node that may be free, so the
// 500th caller of a crowd makes one try, not 499: every claim leaves the
// hint just above the node it took, every end of a claim brings it down to
// the node let go. The hint only skips nodes; the kernel's lock on each
// node stays the truth. A killed door cannot bring the hint down, so its
// node waits until a lower one is let go or the nodes above are all taken
// (the scan goes round from node 1).
#include "setup/node_claim.h"

#include <errno.h>
#include <sys/file.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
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

// The hint's file, locked for as long as the object lives (held for a few
// system calls by every claim and every end of one). Not held (a file the
// door cannot make, a lock not had in time): claims scan from node 1 as
// before and leave the hint as it is.
class NodeHint {
  public:
    explicit NodeHint(const std::string& dir) : fd_(openLockFile(nodeHintPath(dir))) {
        // Free, it is had in one call, its turn marked by the hint's write.
        if (fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) != 0 && lockExclusive(fd_) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~NodeHint() {
        if (fd_ >= 0) ::close(fd_);
    }
    NodeHint(const NodeHint&) = delete;
    NodeHint& operator=(const NodeHint&) = delete;

    // The node to start at, 1 to maxNodes: 1 when not held, empty or not a
    // node number (a damaged or planted file), or past the last node.
    int first(int maxNodes) const {
        const int node = stored();
        return node >= 1 && node <= maxNodes ? node : 1;
    }
    // Writes the hint as a decimal line of one width, so it is rewritten by
    // one pwrite and never needs cutting (a lock file opened read-only
    // keeps none).
    void set(int node) {
        if (fd_ < 0) return;
        char line[kWidth + 1];
        std::snprintf(line, sizeof line, "%0*d\n", kWidth - 1, node);
        [[maybe_unused]] ssize_t ignored = ::pwrite(fd_, line, kWidth, 0);
    }
    // Brings the hint down to a node just let go.
    void lower(int node) {
        const int now = stored();
        if (now < 1 || now > node) set(node);
    }

  private:
    static constexpr int kWidth = 11;  // up to 9,999,999,999 nodes and '\n'

    // The number in the file; 0 when none.
    int stored() const {
        if (fd_ < 0) return 0;
        char text[kWidth];
        ssize_t n;
        while ((n = ::pread(fd_, text, sizeof text, 0)) < 0 && errno == EINTR) {
        }
        int node = 0;
        if (n <= 0 || std::from_chars(text, text + n, node).ec != std::errc()) return 0;
        return node;
    }

    int fd_;
};

// The end of a claim: the caller's name goes, the lock with the descriptor,
// and then the hint comes down to the node (after the lock is let go, so a
// claim that reads the lowered hint finds the node free).
void letGo(int fd, int node, const std::string& dir) {
    if (fd < 0) return;
    [[maybe_unused]] int ignored = ::ftruncate(fd, 0);
    ::close(fd);
    if (!dir.empty()) NodeHint(dir).lower(node);
}

}  // namespace

std::optional<NodeClaim> NodeClaim::claimLowest(const std::string& dir, int maxNodes,
                                                std::string& error, Failure* why) {
    int openErrno = 0;
    std::string failedPath;
    NodeHint hint(dir);
    const int start = hint.first(maxNodes);
    // From the hint up, then round from node 1 to below it.
    for (int i = 0; i < maxNodes; ++i) {
        const int node = (start - 1 + i) % maxNodes + 1;
        int why = 0;
        std::string path = nodeLockPath(dir, node);
        int fd = tryLock(path, why);
        if (fd >= 0) {
            hint.set(node + 1);
            return NodeClaim(node, fd, dir);
        }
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
    return NodeClaim(node, tryLock(nodeLockPath(dir, node), why), dir);
}

NodeClaim::NodeClaim(NodeClaim&& other) noexcept
    : node_(other.node_), fd_(std::exchange(other.fd_, -1)), dir_(std::move(other.dir_)) {}

NodeClaim& NodeClaim::operator=(NodeClaim&& other) noexcept {
    if (this != &other) {
        letGo(fd_, node_, dir_);
        node_ = other.node_;
        fd_ = std::exchange(other.fd_, -1);
        dir_ = std::move(other.dir_);
    }
    return *this;
}

NodeClaim::~NodeClaim() {
    letGo(fd_, node_, dir_);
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
