// Fuzzes the telnet filter: any stream, cut anywhere, decodes the same as
// when read whole (keys, replies, window size, terminal name), and every
// reply is one the door may send.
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
    if (whole.windowSize() != split.windowSize() ||
        whole.windowReports() != split.windowReports() ||
        whole.terminalName() != split.terminalName())
        __builtin_trap();
    if (const auto& name = whole.terminalName()) {
        if (name->empty() || name->size() > zorvane::door::TelnetFilter::kMaxTerminalName)
            __builtin_trap();
        for (char ch : *name)
            if (ch <= 0x20 || ch >= 0x7F) __builtin_trap();
    }

    // Every reply is a refusal (IAC DONT or IAC WONT), at most once per
    // option and verb so that no negotiation loops; an IAC DO taking a
    // client's offer of NAWS or TTYPE, which needs the client's IAC WILL
    // first; or the one request for the terminal's name.
    constexpr uint8_t kIac = 0xFF, kDont = 0xFE, kDo = 0xFD, kWont = 0xFC, kNaws = 31, kTtype = 24;
    static const std::string askName("\xFF\xFA\x18\x01\xFF\xF0", 6);
    bool refused[2][256] = {};
    std::size_t takes = 0, asks = 0;
    for (std::size_t i = 0; i < replies.size();) {
        if (replies.compare(i, askName.size(), askName) == 0) {
            ++asks;
            i += askName.size();
            continue;
        }
        if (i + 3 > replies.size() || static_cast<uint8_t>(replies[i]) != kIac) __builtin_trap();
        const auto verb = static_cast<uint8_t>(replies[i + 1]);
        const auto option = static_cast<uint8_t>(replies[i + 2]);
        if (verb == kDont || verb == kWont) {
            bool& once = refused[verb == kDont][option];
            if (once) __builtin_trap();
            once = true;
        } else if (verb == kDo && (option == kNaws || option == kTtype)) {
            ++takes;
        } else {
            __builtin_trap();
        }
        i += 3;
    }
    if (asks > 1 || takes * 3 > input.size()) __builtin_trap();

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
