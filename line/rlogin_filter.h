// The rlogin line (RFC 1282) as a server hears it: the opening handshake of
// four NUL-ended fields, then 8-bit data in which the client's 12-byte
// window-size message (FF FF 's' 's', rows, columns, x and y pixels, each
// 16-bit big-endian) may turn up anywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "line/terminal_size.h"

namespace zorvane::door {

struct RloginHandshake {
    std::string clientUser;  // a door server's members send their secret here
    std::string serverUser;  // "[TAG]alias"
    std::string terminal;    // "ansi/38400", or "xtrn=CODE"
};

enum class HandshakeStatus { Incomplete, Done, Malformed };

// Reads the handshake from whatever pieces the line delivers. A client that
// sends more than kMaxSize before the last NUL, or does not start with the
// empty field, is malformed; the bytes after the last NUL are the caller's
// first keys and are handed back.
class RloginHandshakeReader {
  public:
    // Four fields and their NULs: far above what any gateway sends, small
    // enough that a stranger cannot make the door hold much.
    static constexpr std::size_t kMaxSize = 1024;

    HandshakeStatus feed(std::string_view bytes, std::string& after);
    HandshakeStatus status() const { return status_; }
    const RloginHandshake& handshake() const { return handshake_; }
    // Why a handshake was malformed, for the log.
    const char* fault() const { return fault_; }

  private:
    HandshakeStatus status_ = HandshakeStatus::Incomplete;
    RloginHandshake handshake_;
    std::size_t seen_ = 0;  // bytes taken so far
    int field_ = 0;         // 0 the empty one, 1 client, 2 server, 3 terminal
    const char* fault_ = "";
};

// After the handshake: takes the window-size message out of the stream
// wherever it stands, split across reads or in the middle of a key
// sequence, and passes every other byte through. Bytes that may be the
// start of the message are held until the next byte tells.
class RloginFilter {
  public:
    static constexpr std::size_t kMessageSize = 12;

    void feed(std::string_view bytes, std::string& data);

    // The last size the client reported; none before the first report, or
    // when it reported a dimension as 0.
    std::optional<TerminalSize> windowSize() const { return windowSize_; }
    // Goes up by one with every usable report: a resize to look at.
    unsigned windowReports() const { return windowReports_; }
    // Bytes held as the possible start of a message.
    std::size_t held() const { return held_.size(); }

  private:
    void endMessage();

    std::string held_;
    std::optional<TerminalSize> windowSize_;
    unsigned windowReports_ = 0;
};

}  // namespace zorvane::door
