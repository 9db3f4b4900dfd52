// Reading, writing and waiting on the caller's line.
#include "line/connection.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "line/terminal_mode.h"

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
    : in_(inFd), out_(outFd), wake_(wakeFd), writeFd_(outFd) {
    struct stat st {};
    if (::fstat(outFd, &st) != 0) return;
    outIsSocket_ = S_ISSOCK(st.st_mode);
    if (!S_ISFIFO(st.st_mode) && !S_ISCHR(st.st_mode)) return;
    // A pty or a pipe cannot be written without blocking per call, and its
    // flags are shared with the BBS: a second open of the same line gets a
    // description of its own, non-blocking.
    const std::string self = "/proc/self/fd/" + std::to_string(outFd);
    int own = ::open(self.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (own >= 0) {
        writeFd_ = ownedWriteFd_ = own;
    } else {
        toggleBlocking_ = true;  // no /proc: the line's own flags, per write
    }
}

FdConnection::~FdConnection() {
    if (ownedWriteFd_ >= 0) ::close(ownedWriteFd_);
}

ssize_t FdConnection::writeSome(std::string_view bytes) {
    if (outIsSocket_) return ::send(out_, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (!toggleBlocking_) return ::write(writeFd_, bytes.data(), bytes.size());
    const int flags = ::fcntl(out_, F_GETFL);
    if (flags >= 0 && (flags & O_NONBLOCK) == 0) ::fcntl(out_, F_SETFL, flags | O_NONBLOCK);
    ssize_t n = ::write(out_, bytes.data(), bytes.size());
    const int saved = errno;
    if (flags >= 0 && (flags & O_NONBLOCK) == 0) ::fcntl(out_, F_SETFL, flags);
    errno = saved;
    return n;
}

// Waits for room on a full line: false once it has stayed full for the
// stall limit, or once a termination signal has come (the visit is ending
// and must not wait on a caller who is not reading). A window change also
// wakes the wait; then the line alone is watched.
bool FdConnection::waitWritable() {
    pollfd fds[2] = {{writeFd_, POLLOUT, 0}, {wake_, POLLIN, 0}};
    nfds_t count = wake_ >= 0 ? 2 : 1;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(stallMs_);
    for (;;) {
        if (pendingSignal() != 0) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;  // stalled: the caller is not reading
        int ready = ::poll(fds, count, static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR) return false;
        if (ready <= 0) continue;
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return false;
        if (fds[0].revents & POLLOUT) return true;
        count = 1;  // the wake-up was no termination signal
    }
}

// Every write is non-blocking; a full line is waited on with a limit.
bool FdConnection::writeAll(std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = writeSome(bytes);
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitWritable()) return false;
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

int64_t TelnetConnection::steadyNowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool TelnetConnection::start() {
    askNameAtUs_ = nowUs_() + kNegotiationWaitUs;
    return line_.writeAll(TelnetFilter::initialOffer());
}

void TelnetConnection::askNameWhenDue() {
    if (!filter_.terminalNameUnanswered() || nowUs_() < askNameAtUs_) return;
    if (!line_.writeAll(filter_.askTerminalName())) broken_ = true;
}

bool TelnetConnection::waitReadable(int64_t timeoutUs) {
    if (filter_.terminalNameUnanswered()) {
        // The wait is cut at the moment the name is due, so the request
        // goes out then, not at the caller's next key.
        const int64_t dueInUs = askNameAtUs_ - nowUs_();
        if (dueInUs > 0 && (timeoutUs < 0 || timeoutUs > dueInUs)) {
            if (line_.waitReadable(dueInUs)) return true;
            if (timeoutUs > 0) timeoutUs -= dueInUs;
        }
        askNameWhenDue();
        if (broken_) return true;
    }
    return line_.waitReadable(timeoutUs);
}

ReadStatus TelnetConnection::readAvailable(std::string& into) {
    if (broken_) return ReadStatus::Closed;
    raw_.clear();
    const ReadStatus status = line_.readAvailable(raw_);
    const std::size_t before = into.size();
    replies_.clear();
    filter_.feed(raw_, into, replies_);
    if (!replies_.empty() && !line_.writeAll(replies_)) return ReadStatus::Closed;
    askNameWhenDue();
    if (broken_) return ReadStatus::Closed;
    if (status == ReadStatus::Closed || raw_.empty()) return status;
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
