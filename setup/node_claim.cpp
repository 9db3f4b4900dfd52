// Node locks: the file's only content is the lock on it. It is never
// unlinked: removing a lock file while another process opens it would let
// two processes each hold a lock on a different file of the same name (the
// one file that is replaced, below, is guarded against that).
//
// A claim starts at the hint, the lowest node that may be free, so the
// 500th caller of a crowd makes one try, not 499: every claim leaves the
// hint just above the node it took, every end of a claim brings it down to
// the node let go. The hint only skips nodes; the kernel's lock on each
// node stays the truth. A killed door cannot bring the hint down, so its
// node waits until a lower one is let go or the nodes above are all taken
// (the scan goes round from node 1).
//
// A door also sets a write mark beside the node's flock (host/write_mark.h):
// a claim that finds a node busy passes a marked one by at once. One held
// without the mark (an older door, or a process of an account shut out of
// a lock file it opened before) is looked at further, and the second kind
// is replaced (setup/held_from_before.h). A lock is kept only while its path
// still names the file locked, so a claim that raced a replacement looks
// again.
#include "setup/node_claim.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

#include "files/file_names.h"
#include "host/file_lock.h"
#include "host/lock_file_swap.h"
#include "host/write_mark.h"
#include "setup/held_from_before.h"

namespace zorvane::door {

namespace {

// Names are cut to 35 characters before they get here; a planted file is
// read no further than this.
constexpr std::size_t kLockNameMax = 64;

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

    bool held() const { return fd_ >= 0; }
    // Whether a claim holds the hint now (a file that is there but cannot
    // be looked at counts as held). Never makes the file.
    static bool heldElsewhere(const std::string& dir) {
        const int fd =
            ::open(nodeHintPath(dir).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return errno != ENOENT;
        int result;
        while ((result = ::flock(fd, LOCK_SH | LOCK_NB)) != 0 && errno == EINTR) {
        }
        const bool held = result != 0;
        ::close(fd);
        return held;
    }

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

// How many times a claim opens a node's lock file that was replaced while
// it was taking it.
constexpr int kLockFileAttempts = 4;

// What one claim knows besides the node it tries.
struct Scan {
    const std::string& dir;
    bool holdsHint;       // no other claim of this version replaces a file meanwhile
    HolderTable holders;  // for nodes held without a mark
};

// Whether a node just locked, whose mark another open file refused, is this
// claim's to keep. A writer's mark there is a claim putting a fresh file in
// its place; a reader's lock is another account's, which refuses the mark
// of every door alike and is kept by the flock alone unless such a claim
// may be under way.
bool keepsUnmarked(int fd, int refused, const Scan& scan) {
    if (refused != EAGAIN) return true;  // read-only, or no such locks here
    switch (markOn(fd)) {
        case MarkSeen::Write:
            return false;
        case MarkSeen::Read:
            return scan.holdsHint || !NodeHint::heldElsewhere(scan.dir);
        case MarkSeen::None:
            setWriteMark(fd);  // the other let go between two looks
            return true;
    }
    return false;
}

// The descriptor of the node's lock file, locked and marked; -1 when it is
// held elsewhere (errnoOut EWOULDBLOCK) or cannot be opened.
int tryLock(const std::string& path, int& errnoOut, Scan& scan) {
    errnoOut = EWOULDBLOCK;
    for (int attempt = 0; attempt < kLockFileAttempts; ++attempt) {
        // Made so that no other account can open it: flock needs only a
        // read-only descriptor, so a readable lock file is one anyone can
        // seize.
        struct stat opened {};
        int fd = openLockFile(path, &opened);
        if (fd < 0) {
            errnoOut = -fd;
            return -1;
        }
        // flock, not fcntl: it belongs to the open file, so two claims in
        // one process exclude each other as two processes do.
        int locked;
        while ((locked = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
        }
        if (locked != 0) {
            const int error = errno;
            int taken = -1;
            if (error == EWOULDBLOCK && scan.holdsHint && markOn(fd) != MarkSeen::Write)
                taken = takeNodeHeldFromBefore(fd, path, scan.holders);
            if (taken != fd) ::close(fd);
            if (taken < 0) {
                errnoOut = error;
                return -1;
            }
            if (taken != fd) ::fstat(taken, &opened);
            fd = taken;
        } else if (const int refused = setWriteMark(fd);
                   refused != 0 && !keepsUnmarked(fd, refused, scan)) {
            ::close(fd);
            return -1;
        }
        if (lockFileStillAt(opened, path)) return fd;
        ::close(fd);
    }
    return -1;
}

// The end of a claim: the caller's name goes, the lock with the descriptor,
// and then the hint comes down to the node (after the lock is let go, so a
// claim that reads the lowered hint finds the node free).
void letGo(int fd, int node, const std::string& dir) {
    if (fd < 0) return;
    // A line with no name, not an empty file: cutting a file to nothing
    // gives its block back, which a disk mounted with discard pays for at
    // once, at every visit's end.
    if (::pwrite(fd, "\n", 1, 0) == 1) {
        [[maybe_unused]] int ignored = ::ftruncate(fd, 1);
    }
    ::close(fd);
    if (!dir.empty()) NodeHint(dir).lower(node);
}

}  // namespace

std::optional<NodeClaim> NodeClaim::claimLowest(const std::string& dir, int maxNodes,
                                                std::string& error, Failure* why) {
    int openErrno = 0;
    std::string failedPath;
    NodeHint hint(dir);
    Scan scan{dir, hint.held(), {}};
    const int start = hint.first(maxNodes);
    // From the hint up, then round from node 1 to below it.
    for (int i = 0; i < maxNodes; ++i) {
        const int node = (start - 1 + i) % maxNodes + 1;
        int why = 0;
        std::string path = nodeLockPath(dir, node);
        int fd = tryLock(path, why, scan);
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
    Scan scan{dir, false, {}};
    return NodeClaim(node, tryLock(nodeLockPath(dir, node), why, scan), dir);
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
    // Written over the last name, then cut to its length: a reader stops
    // at the line's end, and the file keeps its block. A lock file opened
    // read-only (not the door's to write) keeps no name.
    if (::pwrite(fd_, line.data(), line.size(), 0) == static_cast<ssize_t>(line.size())) {
        [[maybe_unused]] int ignored = ::ftruncate(fd_, static_cast<off_t>(line.size()));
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
