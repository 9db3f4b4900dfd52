// --who: the nodes in play, from VOROVU.ON, with the caller's name from the
// node's lock file. A door killed with SIGKILL never empties its slot, but
// the kernel drops its node lock: a slot whose lock nobody holds is marked
// stale (and keeps the name of the caller it had).
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "files/file_names.h"
#include "host/safe_open.h"
#include "setup/node_claim.h"
#include "sysop/sysop_commands.h"
#include "sysop/sysop_directory.h"
#include "sysop/sysop_text.h"

namespace zorvane::door {

namespace {

constexpr std::size_t kSlotSize = 31;
// Far more than any BBS has nodes; keeps a planted huge file from being read.
constexpr std::size_t kMaxBytes = kSlotSize * 32767;
// A caller's name is at most 35 characters.
constexpr std::size_t kCallerWidth = 35;

struct NodeLock {
    bool held = false;
    std::string caller;  // "" when the lock file names no one
};

// Whether some process holds node's lock, and whom it names. Never creates
// the lock file, and takes the lock only for the moment it needs to find it
// free.
NodeLock nodeLock(const std::string& dir, int node) {
    const int fd =
        ::open(nodeLockPath(dir, node).c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return {};
    int result;
    while ((result = ::flock(fd, LOCK_SH | LOCK_NB)) != 0 && errno == EINTR) {
    }
    NodeLock lock;
    lock.held = result != 0 && errno == EWOULDBLOCK;
    lock.caller = callerInLockFile(fd);
    ::close(fd);
    return lock;
}

struct Slot {
    int node;
    std::string text;
    std::string caller;
    bool stale;
};

std::string asText(const std::vector<Slot>& slots) {
    if (slots.empty()) return "no one is playing\n";
    std::string out;
    for (const Slot& s : slots) {
        std::string line = "node " + std::to_string(s.node);
        line.resize(10, ' ');
        out += line + shownText(s.text, kSlotSize - 1);
        if (!s.caller.empty()) out += "  " + shownText(s.caller, kCallerWidth);
        if (s.stale) out += "  stale: no door holds the node's lock";
        out.erase(out.find_last_not_of(' ') + 1);
        out += '\n';
    }
    return out;
}

std::string asJson(const std::vector<Slot>& slots) {
    std::string out = "[";
    for (std::size_t i = 0; i < slots.size(); ++i) {
        out += i == 0 ? "\n" : ",\n";
        out += "  {\"node\": " + std::to_string(slots[i].node) +
               ", \"text\": " + jsonString(slots[i].text) +
               ", \"caller\": " + jsonString(slots[i].caller) +
               ", \"stale\": " + (slots[i].stale ? "true" : "false") + "}";
    }
    return out + (slots.empty() ? "]\n" : "\n]\n");
}

}  // namespace

SysopResult showNodesInPlay(const Options& options) {
    const std::string path = nodeActivityPath(options.moduleDir);
    SysopResult result;
    std::vector<uint8_t> bytes;
    const int error = readWholeFile(path, bytes, kMaxBytes);
    if (error != 0 && error != ENOENT) {
        result.status = 1;
        result.err = "zorvane: cannot read " + path + ": " + std::strerror(error) + "\n";
        return result;
    }
    // No VOROVU.ON is a BBS where no one has played yet.
    std::optional<std::string> missing;
    if (error == ENOENT) missing = missingDirectory("module", options.moduleDir);
    if (missing) {
        result.status = 1;
        result.err = "zorvane: " + *missing + "\n";
        return result;
    }
    std::vector<Slot> slots;
    for (std::size_t at = 0; at < bytes.size(); at += kSlotSize) {
        const char* slot = reinterpret_cast<const char*>(bytes.data() + at);
        const std::size_t room = std::min(kSlotSize - 1, bytes.size() - at);
        std::string text(slot, ::strnlen(slot, room));
        if (text.empty()) continue;
        const int node = static_cast<int>(at / kSlotSize) + 1;
        const NodeLock lock = nodeLock(options.moduleDir, node);
        slots.push_back({node, text, lock.caller, !lock.held});
    }
    result.out = options.json ? asJson(slots) : asText(slots);
    return result;
}

}  // namespace zorvane::door
