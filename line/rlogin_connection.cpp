// The rlogin line: the handshake's bounded read, and the filter on top.
#include "line/rlogin_connection.h"

#include <sys/socket.h>

namespace zorvane::door {

HandshakeStatus RloginConnection::readHandshake(int64_t limitUs,
                                                const std::function<int64_t()>& nowUs) {
    const int64_t end = nowUs() + limitUs;
    while (reader_.status() == HandshakeStatus::Incomplete) {
        const int64_t left = end - nowUs();
        if (left <= 0 || !line_.waitReadable(left)) break;
        raw_.clear();
        const ReadStatus status = line_.readAvailable(raw_);
        reader_.feed(raw_, early_);
        if (status == ReadStatus::Closed) break;
    }
    return reader_.status();
}

ReadStatus RloginConnection::readAvailable(std::string& into) {
    const std::size_t before = into.size();
    if (!early_.empty()) {
        filter_.feed(early_, into);
        early_.clear();
    }
    raw_.clear();
    const ReadStatus status = line_.readAvailable(raw_);
    filter_.feed(raw_, into);
    if (status == ReadStatus::Closed) return status;
    // A window-size message alone is not a key: the inactivity limit must
    // not reset.
    return into.size() > before ? ReadStatus::Data : ReadStatus::Empty;
}

bool RloginConnection::waitReadable(int64_t timeoutUs) {
    // Keys that came with the handshake are waiting already.
    return !early_.empty() || line_.waitReadable(timeoutUs);
}

std::optional<TerminalSize> RloginConnection::takeWindowReport() {
    if (filter_.windowReports() == reportsTaken_) return std::nullopt;
    reportsTaken_ = filter_.windowReports();
    return filter_.windowSize();
}

void askWindowSize(int socketFd) {
    const char window = '\x80';
    ::send(socketFd, &window, 1, MSG_OOB | MSG_NOSIGNAL | MSG_DONTWAIT);
}

}  // namespace zorvane::door
