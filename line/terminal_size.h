// The caller's window in character cells, however the door learnt it: the
// pty, a telnet NAWS report or the cursor-position probe.
#pragma once

namespace zorvane::door {

struct TerminalSize {
    int columns = 0;
    int rows = 0;
    bool operator==(const TerminalSize&) const = default;
};

}  // namespace zorvane::door
