// The rlogin handshake and the window-size message. BSD's rlogind also
// answers only once all four fields have come; it takes the message only
// after asking for it with an urgent 0x80, but gateways that never saw
// the urgent byte are not expected to send FF FF 's' 's' as keys, so the
// message is taken wherever it appears.
#include "line/rlogin_filter.h"

namespace zorvane::door {

namespace {

constexpr char kMagic[] = {'\xff', '\xff', 's', 's'};
constexpr std::size_t kMagicSize = sizeof kMagic;

// Whether held is a start of the magic cookie, or of a whole message (the
// cookie, then any eight bytes).
bool startsMessage(std::string_view held) {
    for (std::size_t i = 0; i < held.size() && i < kMagicSize; ++i)
        if (held[i] != kMagic[i]) return false;
    return true;
}

}  // namespace

HandshakeStatus RloginHandshakeReader::feed(std::string_view bytes, std::string& after) {
    std::size_t i = 0;
    for (; i < bytes.size() && status_ == HandshakeStatus::Incomplete; ++i) {
        const char ch = bytes[i];
        if (++seen_ > kMaxSize) {
            status_ = HandshakeStatus::Malformed;
            fault_ = "the handshake is too long";
            return status_;
        }
        if (field_ == 0) {
            if (ch != '\0') {
                status_ = HandshakeStatus::Malformed;
                fault_ = "the handshake does not start with a NUL";
                return status_;
            }
            field_ = 1;
            continue;
        }
        if (ch == '\0') {
            if (++field_ == 4) status_ = HandshakeStatus::Done;
            continue;
        }
        std::string& into = field_ == 1   ? handshake_.clientUser
                            : field_ == 2 ? handshake_.serverUser
                                          : handshake_.terminal;
        into += ch;
    }
    if (status_ == HandshakeStatus::Done) after.append(bytes.substr(i));
    return status_;
}

void RloginFilter::feed(std::string_view bytes, std::string& data) {
    for (char ch : bytes) {
        held_ += ch;
        // Let go of held bytes from the front until what is left may still
        // become a message: FF FF FF is one data byte FF and a cookie start.
        std::size_t drop = 0;
        while (drop < held_.size() && !startsMessage(std::string_view(held_).substr(drop))) ++drop;
        data.append(held_, 0, drop);
        held_.erase(0, drop);
        if (held_.size() == kMessageSize) endMessage();
    }
}

void RloginFilter::endMessage() {
    const auto word = [this](std::size_t at) {
        return static_cast<uint8_t>(held_[at]) << 8 | static_cast<uint8_t>(held_[at + 1]);
    };
    const int rows = word(4), columns = word(6);
    held_.clear();
    // 0 is how a client says it does not know.
    if (rows == 0 || columns == 0) return;
    windowSize_ = TerminalSize{columns, rows};
    ++windowReports_;
}

}  // namespace zorvane::door
