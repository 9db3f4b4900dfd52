// Fuzzes the telnet filter: any stream, cut anywhere, decodes the same as
// when read whole, and every reply is one three-byte option command.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "line/telnet_filter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    if (size == 0) return 0;
    const std::size_t cut = bytes[0] % size;
    const std::string_view input(reinterpret_cast<const char*>(bytes) + 1, size - 1);

    zorvane::door::TelnetFilter whole, split;
    std::string data, replies, splitData, splitReplies;
    whole.feed(input, data, replies);
    split.feed(input.substr(0, cut), splitData, splitReplies);
    split.feed(input.substr(cut), splitData, splitReplies);
    if (data != splitData || replies != splitReplies) __builtin_trap();
    if (data.size() > input.size()) __builtin_trap();
    if (replies.size() % 3 != 0) __builtin_trap();
    for (std::size_t i = 0; i < replies.size(); i += 3) {
        const auto verb = static_cast<uint8_t>(replies[i + 1]);
        if (static_cast<uint8_t>(replies[i]) != 0xFF || (verb != 0xFC && verb != 0xFE))
            __builtin_trap();
    }
    // Each option is refused at most once per verb: no negotiation loop.
    if (replies.size() > 2 * 3 * 256) __builtin_trap();

    // Output escaping: every 0xFF doubled, nothing else touched.
    std::string escaped;
    zorvane::door::TelnetFilter::escapeOutput(input, escaped);
    std::size_t at = 0;
    for (char ch : input) {
        if (at >= escaped.size() || escaped[at++] != ch) __builtin_trap();
        if (static_cast<uint8_t>(ch) == 0xFF && (at >= escaped.size() || escaped[at++] != ch))
            __builtin_trap();
    }
    if (at != escaped.size()) __builtin_trap();
    return 0;
}
