// Reading, writing and waiting on the caller's line.
#include "door/connection.h"

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorvane::door {

ReadStatus FdConnection::readAvailable(std::string& into) {
    pollfd p{in_, POLLIN, 0};
    int n = ::poll(&p, 1, 0);
    if (n < 0) return errno == EINTR ? ReadStatus::Empty : ReadStatus::Closed;
    if (n == 0) return ReadStatus::Empty;
    if (p.revents & POLLNVAL) return ReadStatus::Closed;
    // A pipe reports POLLHUP while data is still in it: read until read()
    // itself says the end has come.
    char buf[4096];
    ssize_t got = ::read(in_, buf, sizeof buf);
    if (got > 0) {
        into.append(buf, static_cast<std::size_t>(got));
        return ReadStatus::Data;
    }
    if (got == 0) return ReadStatus::Closed;
    if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) return ReadStatus::Empty;
    return ReadStatus::Closed;  // EIO on a pty whose master is gone, ECONNRESET, ...
}

FdConnection::FdConnection(int inFd, int outFd, int wakeFd)
    : in_(inFd), out_(outFd), wake_(wakeFd) {
    struct stat st {};
    outIsSocket_ = ::fstat(outFd, &st) == 0 && S_ISSOCK(st.st_mode);
}

// A socket is written without blocking, per call (the descriptor's own flags
// stay as the BBS set them); a full line is waited on with a limit.
bool FdConnection::writeAll(std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = outIsSocket_
                        ? ::send(out_, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL)
                        : ::write(out_, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{out_, POLLOUT, 0};
            int ready = ::poll(&p, 1, stallMs_);
            if (ready == 0) return false;  // stalled: the caller is not reading
            if (ready < 0 && errno != EINTR) return false;
            if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) return false;
            continue;
        }
        return false;  // EPIPE, ECONNRESET, EIO
    }
    return true;
}

bool FdConnection::waitReadable(int64_t timeoutUs) {
    pollfd fds[2] = {{in_, POLLIN, 0}, {wake_, POLLIN, 0}};
    nfds_t count = wake_ >= 0 ? 2 : 1;
    timespec ts{};
    timespec* limit = nullptr;
    if (timeoutUs >= 0) {
        ts.tv_sec = static_cast<time_t>(timeoutUs / 1'000'000);
        ts.tv_nsec = static_cast<long>(timeoutUs % 1'000'000) * 1000;
        limit = &ts;
    }
    // ppoll takes a timespec, so a wait of 60 us really is 60 us (with the
    // timer slack main lowers), where poll's milliseconds would round up.
    int n = ::ppoll(fds, count, limit, nullptr);
    if (n < 0) return true;  // EINTR: a signal; the caller looks at why
    return n > 0;
}

bool TelnetConnection::start() {
    return line_.writeAll(TelnetFilter::initialOffer());
}

ReadStatus TelnetConnection::readAvailable(std::string& into) {
    raw_.clear();
    const ReadStatus status = line_.readAvailable(raw_);
    if (raw_.empty()) return status;
    const std::size_t before = into.size();
    replies_.clear();
    filter_.feed(raw_, into, replies_);
    if (!replies_.empty() && !line_.writeAll(replies_)) return ReadStatus::Closed;
    if (status == ReadStatus::Closed) return status;
    // Negotiation alone is not a key: the inactivity limit must not reset.
    return into.size() > before ? ReadStatus::Data : ReadStatus::Empty;
}

std::optional<TerminalSize> TelnetConnection::takeWindowReport() {
    if (filter_.windowReports() == reportsTaken_) return std::nullopt;
    reportsTaken_ = filter_.windowReports();
    return filter_.windowSize();
}

bool TelnetConnection::writeAll(std::string_view bytes) {
    escaped_.clear();
    TelnetFilter::escapeOutput(bytes, escaped_);
    return line_.writeAll(escaped_);
}

}  // namespace zorvane::door
