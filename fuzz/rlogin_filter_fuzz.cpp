// Fuzzes the rlogin line: the handshake and the window-size filter give the
// same result whole as cut anywhere, the handshake never reads past its
// bound, and the filter never makes bytes up or keeps a message's bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "line/rlogin_filter.h"

using zorvane::door::HandshakeStatus;
using zorvane::door::RloginFilter;
using zorvane::door::RloginHandshakeReader;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    if (size == 0) return 0;
    const std::size_t cut = bytes[0] % size;
    const std::string_view input(reinterpret_cast<const char*>(bytes) + 1, size - 1);

    RloginHandshakeReader whole, split;
    std::string after, splitAfter;
    const HandshakeStatus status = whole.feed(input, after);
    split.feed(input.substr(0, cut), splitAfter);
    if (split.feed(input.substr(cut), splitAfter) != status || after != splitAfter)
        __builtin_trap();
    const auto& h = whole.handshake();
    if (h.clientUser.size() + h.serverUser.size() + h.terminal.size() >
        RloginHandshakeReader::kMaxSize)
        __builtin_trap();
    if (status != HandshakeStatus::Done && !after.empty()) __builtin_trap();

    // The whole input as the stream after a handshake.
    RloginFilter one, two;
    std::string data, splitData;
    one.feed(input, data);
    two.feed(input.substr(0, cut), splitData);
    two.feed(input.substr(cut), splitData);
    if (data != splitData || one.windowReports() != two.windowReports()) __builtin_trap();
    // Every byte comes out as data, is held, or belonged to a whole message.
    const std::size_t taken = input.size() - data.size() - one.held();
    if (data.size() + one.held() > input.size() || taken % RloginFilter::kMessageSize != 0)
        __builtin_trap();
    if (one.held() >= RloginFilter::kMessageSize) __builtin_trap();
    if (auto size = one.windowSize(); size && (size->rows == 0 || size->columns == 0))
        __builtin_trap();
    return 0;
}
