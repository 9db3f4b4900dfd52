// The telnet layer of the door's own socket: strips commands from what the
// caller sends, answers option requests, and escapes 0xFF on the way out.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zorvane::door {

class TelnetFilter {
  public:
    // What the door sends first: IAC WILL ECHO, IAC WILL SUPPRESS-GO-AHEAD,
    // IAC DO SUPPRESS-GO-AHEAD. The filter assumes it has gone out.
    static std::string initialOffer();

    // Bytes read from the connection: data bytes appended to `data`, protocol
    // replies to `replies`. State survives across calls, so a command may be
    // split at any byte. Every form of Enter arrives in `data` as one "\r".
    void feed(std::string_view bytes, std::string& data, std::string& replies);

    // Output: 0xFF doubled.
    static void escapeOutput(std::string_view bytes, std::string& out);

  private:
    // The decoder's state and actions are the .cpp's own enums, kept here
    // as their numbers.
    void apply(uint8_t action, uint8_t byte, std::string& data, std::string& replies);

    uint8_t state_ = 0;                    // starts in Data
    bool afterCr_ = false;                 // a LF or NUL next belongs to the CR just seen
    std::array<bool, 256> refusedWill_{};  // options we sent DONT for
    std::array<bool, 256> refusedDo_{};    // options we sent WONT for
};

}  // namespace zorvane::door
