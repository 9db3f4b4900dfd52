// Flow files and busy flags in a BinkleyTerm-style outbound.
#include "league/bso_outbound.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "host/new_file_owner.h"

namespace zorvane {

namespace {

std::string hex(int value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*x", digits, static_cast<unsigned>(value));
    return text;
}

int makeFolder(const std::string& path) {
    // Run as root, the folder goes to the owner of the one it is made in.
    const int error = makeSharedFolder(path, 0770);
    return error == EEXIST ? 0 : error;
}

void sleepMs(int ms) {
    timespec pause{ms / 1000, (ms % 1000) * 1000000L};
    while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

int appendLine(const std::string& path, const std::string& line) {
    // Run as root, a new flow file is the mailer's outbound owner's, whom
    // the mailer runs as.
    int fd = openCreating(path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                          0660);
    if (fd < 0) return errno;
    struct stat st {};
    int error = ::fstat(fd, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : EINVAL;
    // One write: a reader sees the line whole or not at all.
    if (error == 0) {
        ssize_t n;
        do {
            n = ::write(fd, line.data(), line.size());
        } while (n < 0 && errno == EINTR);
        if (n != static_cast<ssize_t>(line.size())) error = n < 0 ? errno : EIO;
    }
    if (::close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
    return error;
}

}  // namespace

std::string zoneOutbound(const std::string& base, int defaultZone, int zone) {
    return zone == defaultZone ? base : base + "." + hex(zone, 3);
}

std::string flowStem(const FtnAddress& a) {
    std::string stem = hex(a.net, 4) + hex(a.node, 4);
    if (a.point != 0) stem += ".pnt/" + hex(a.point, 8);
    return stem;
}

// Removes busy when it is older than binkd's stale age; true if it did.
bool removeStaleBusy(const std::string& busy) {
    struct stat st {};
    if (::lstat(busy.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (std::time(nullptr) - st.st_mtime <= kStaleBusySeconds) return false;
    return ::unlink(busy.c_str()) == 0;
}

int queueForSending(const std::string& base, int defaultZone, const FtnAddress& destination,
                    Flavour flavour, const std::string& file, std::string& error, std::string& note,
                    int waitMs) {
    std::string folder = zoneOutbound(base, defaultZone, destination.zone);
    std::string stem = folder + "/" + flowStem(destination);
    int result = makeFolder(folder);
    if (result == 0 && destination.point != 0) result = makeFolder(stem.substr(0, stem.rfind('/')));
    if (result != 0) {
        error = "cannot make the outbound folder " + folder + ": " + std::strerror(result);
        return result;
    }
    std::string busy = stem + ".bsy";
    int fd = -1;
    bool staleGone = false;
    for (int waited = 0;; waited += 100) {
        fd = openCreating(busy, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0660);
        if (fd >= 0 || errno != EEXIST) break;
        if (!staleGone && removeStaleBusy(busy)) {
            staleGone = true;
            note = "found an old " + busy +
                   " (over 12 hours, as binkd's kill-old-bsy counts): "
                   "removed";
            continue;
        }
        if (waited >= waitMs) break;
        sleepMs(100);
    }
    if (fd < 0) {
        result = errno;
        error = result == EEXIST ? busy + " stays: the mailer is in a session with " +
                                       formatFtnAddress(destination) + "; try again later"
                                 : "cannot make " + busy + ": " + std::strerror(result);
        return result;
    }
    std::string pid = std::to_string(::getpid()) + "\n";
    [[maybe_unused]] ssize_t ignored = ::write(fd, pid.data(), pid.size());
    ::close(fd);
    std::string flow = stem + (flavour == Flavour::Hold ? ".hlo" : ".flo");
    result = appendLine(flow, "^" + file + "\n");
    if (result != 0) error = "cannot add to " + flow + ": " + std::strerror(result);
    ::unlink(busy.c_str());
    return result;
}

}  // namespace zorvane
