// The rlogin protocol spoken on another connection, as a server: the
// handshake read within a time and a size, acknowledged with one NUL, and
// afterwards the client's window-size messages taken out of what it sends.
// Output goes as it is: rlogin's data is 8-bit clean.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "line/connection.h"
#include "line/rlogin_filter.h"

namespace zorvane::door {

class RloginConnection : public Connection {
  public:
    // early: bytes that came after the handshake in its last read, read by
    // another connection on the same line.
    explicit RloginConnection(Connection& line, std::string early = {})
        : line_(line), early_(std::move(early)) {}

    // How long a client may take to send the whole handshake: gateways send
    // it at once, a stranger who stalls is let go.
    static constexpr int64_t kHandshakeLimitUs = 10'000'000;

    // Reads the handshake, waiting up to limitUs in all; Incomplete when the
    // time ran out or the line closed first. nowUs gives the time.
    HandshakeStatus readHandshake(int64_t limitUs, const std::function<int64_t()>& nowUs);
    const RloginHandshakeReader& handshake() const { return reader_; }
    // The bytes after the handshake not yet read, handed over.
    std::string takeEarlyKeys() { return std::move(early_); }
    // The one NUL that tells the client it is in; false on a broken line.
    bool acknowledge() { return line_.writeAll(std::string_view("\0", 1)); }

    ReadStatus readAvailable(std::string& into) override;
    bool writeAll(std::string_view bytes) override { return line_.writeAll(bytes); }
    bool waitReadable(int64_t timeoutUs) override;

    // A window size the client reported since the last call, or none.
    std::optional<TerminalSize> takeWindowReport();
    const RloginFilter& filter() const { return filter_; }

  private:
    Connection& line_;
    RloginHandshakeReader reader_;
    RloginFilter filter_;
    std::string raw_, early_;  // early_: keys that came with the handshake
    unsigned reportsTaken_ = 0;
};

// Asks a real rlogin client for its window size: the urgent byte 0x80 (BSD
// rlogind's TIOCPKT_WINDOW). Nothing happens on a line that is no socket.
void askWindowSize(int socketFd);

}  // namespace zorvane::door
