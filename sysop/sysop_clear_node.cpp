// --clear-node N: empties the slot a door killed with SIGKILL left in
// VOROVU.ON (the one --who marks stale). The node's own lock is taken first
// and held while the slot is written, so the slot of a live visit is never
// cleared, and no door can start on the node meanwhile.
#include <errno.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstring>
#include <vector>

#include "files/activity_log.h"
#include "files/file_names.h"
#include "host/file_lock.h"
#include "host/in_place_rewrite.h"
#include "host/safe_open.h"
#include "host/version.h"
#include "setup/node_claim.h"
#include "sysop/sysop_commands.h"
#include "sysop/sysop_directory.h"
#include "sysop/sysop_text.h"

namespace zorvane::door {

namespace {

constexpr std::size_t kSlotSize = 31;

SysopResult refused(const std::string& message) {
    return {1, "", "zorvane: " + message + "; nothing is changed\n"};
}

}  // namespace

SysopResult clearNodeSlot(const Options& options) {
    int node = 0;
    const std::string& value = options.sysopValue;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), node);
    if (ec != std::errc() || end != value.data() + value.size() || node < 1 || node > 32767)
        return {2, "",
                "zorvane: --clear-node wants a node from 1 to 32767, not '" + shownText(value) +
                    "'; nothing is changed\n"};

    // A mistyped -m has no slot to call empty.
    if (std::optional<std::string> missing = missingDirectory("module", options.moduleDir))
        return refused(*missing);
    // A node past the slots VOROVU.ON holds has nothing to clear: asking must
    // not leave a lock file for every number a sysop types.
    const std::string path = nodeActivityPath(options.moduleDir);
    const auto offset = static_cast<int64_t>(node - 1) * kSlotSize;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 && errno == ENOENT)
        return {0, "node " + std::to_string(node) + "'s slot is empty already.\n", ""};
    if (S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) < offset + kSlotSize)
        return refused("node " + std::to_string(node) + " has no slot in " + path + " (it holds " +
                       std::to_string(st.st_size / kSlotSize) + ")");

    const std::string lockPath = nodeLockPath(options.moduleDir, node);
    const int lock = openLockFile(lockPath);
    if (lock < 0) return refused("cannot open " + lockPath + " (" + sharedFileError(-lock) + ")");
    int result;
    while ((result = ::flock(lock, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (result != 0) {
        const int error = errno;
        ::close(lock);
        if (error == EWOULDBLOCK)
            return refused("node " + std::to_string(node) + " is in play (a door holds " +
                           lockPath + ")");
        return refused("cannot lock " + lockPath + " (" + std::strerror(error) + ")");
    }

    std::vector<uint8_t> bytes;
    int error = readWholeFile(path, bytes, static_cast<std::size_t>(offset) + kSlotSize);
    SysopResult out;
    if (error == 0 && bytes.size() > static_cast<std::size_t>(offset) &&
        bytes[static_cast<std::size_t>(offset)] != 0) {
        const char* slot = reinterpret_cast<const char*>(bytes.data() + offset);
        const std::string was(slot,
                              ::strnlen(slot, bytes.size() - static_cast<std::size_t>(offset)));
        const uint8_t empty[kSlotSize] = {};
        if ((error = writeAt(path, offset, empty, kSlotSize)) != 0) {
            ::close(lock);
            return {1, "", "zorvane: cannot write " + path + " (" + sharedFileError(error) + ")\n"};
        }
        // The name a killed door left goes with its slot.
        [[maybe_unused]] int ignored = ::ftruncate(lock, 0);
        const std::string done = "node " + std::to_string(node) + "'s slot in " + path +
                                 " is cleared (it said '" + shownText(was, 0) + "')";
        ActivityLog(options.logPath(), 0, options.logFile ? Links::Follow : Links::Refuse)
            .write(std::string(kLogPrefix) + done);
        out.out = done + ".\n";
    } else if (error == 0 || error == ENOENT) {
        out.out = "node " + std::to_string(node) + "'s slot is empty already.\n";
    } else {
        out = {1, "", "zorvane: cannot read " + path + " (" + sharedFileError(error) + ")\n"};
    }
    ::close(lock);
    return out;
}

}  // namespace zorvane::door
