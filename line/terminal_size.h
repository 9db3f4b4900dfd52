// The caller's window in character cells, however the door learnt it: the
// pty, a telnet NAWS report or the cursor-position probe.
#pragma once

#include <optional>

namespace zorvane::door {

struct TerminalSize {
    int columns = 0;
    int rows = 0;
    bool operator==(const TerminalSize&) const = default;
};

// The size of the terminal on fd; nullopt when fd is no terminal or does not
// know its size (a pty nobody sized reports 0 x 0).
std::optional<TerminalSize> terminalSize(int fd);

}  // namespace zorvane::door
