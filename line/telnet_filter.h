// The telnet layer of the door's own socket: strips commands from what the
// caller sends, answers option requests, learns the caller's window size
// (NAWS) and terminal name (TTYPE), and escapes 0xFF on the way out.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "line/terminal_size.h"

namespace zorvane::door {

class TelnetFilter {
  public:
    // What the door sends first: IAC WILL ECHO, IAC WILL SUPPRESS-GO-AHEAD,
    // IAC DO SUPPRESS-GO-AHEAD, IAC DO NAWS, IAC DO TTYPE. The filter
    // assumes it has gone out.
    static std::string initialOffer();

    // Bytes read from the connection: data bytes appended to `data`, protocol
    // replies to `replies`. State survives across calls, so a command may be
    // split at any byte. Every form of Enter arrives in `data` as one "\r".
    void feed(std::string_view bytes, std::string& data, std::string& replies);

    // Output: 0xFF doubled.
    static void escapeOutput(std::string_view bytes, std::string& out);

    // The last window size the client reported; none before the first
    // report, or when it reported a dimension as 0 (unknown).
    std::optional<TerminalSize> windowSize() const { return windowSize_; }
    // Goes up by one with every size report: a resize to look at.
    unsigned windowReports() const { return windowReports_; }
    // The client's first terminal name, printable ASCII only.
    const std::optional<std::string>& terminalName() const { return terminalName_; }
    // The client refused to give its terminal name, or has given it.
    bool terminalNameSettled() const { return terminalName_ || refusedTtype_; }
    // Neither WILL nor WONT has answered our DO TTYPE, and the name has not
    // been asked for.
    bool terminalNameUnanswered() const {
        return askedTtype_ && !ttypeOn_ && !refusedTtype_ && !sentTtypeSend_;
    }
    // The SEND request for the terminal's name, once, when the DO went
    // unanswered: a client that enabled TTYPE for an earlier door in the
    // same call stays silent on a new DO (RFC 1143), yet answers the
    // request. Empty when the name is answered for already.
    std::string askTerminalName();

    // Longest subnegotiation kept; the rest of a longer one is dropped.
    static constexpr std::size_t kMaxSubnegotiation = 64;
    // Longest terminal name kept.
    static constexpr std::size_t kMaxTerminalName = 40;

  private:
    // The decoder's state and actions are the .cpp's own enums, kept here
    // as their numbers.
    void apply(uint8_t action, uint8_t byte, std::string& data, std::string& replies);
    void answerWill(uint8_t option, std::string& replies);
    void answerWont(uint8_t option);
    void answerDo(uint8_t option, std::string& replies);
    void endSubnegotiation();

    uint8_t state_ = 0;                    // starts in Data
    bool afterCr_ = false;                 // a LF or NUL next belongs to the CR just seen
    std::array<bool, 256> refusedWill_{};  // options we sent DONT for
    std::array<bool, 256> refusedDo_{};    // options we sent WONT for
    // NAWS and TTYPE: our DO is waiting for its answer (the initial offer
    // asked for both); the client has agreed to send them.
    bool askedNaws_ = true, askedTtype_ = true;
    bool nawsOn_ = false, ttypeOn_ = false;
    bool refusedTtype_ = false;
    bool sentTtypeSend_ = false;
    std::string sub_;  // the subnegotiation being read, unescaped

    std::optional<TerminalSize> windowSize_;
    unsigned windowReports_ = 0;
    std::optional<std::string> terminalName_;
};

}  // namespace zorvane::door
