// A caller whose terminal is smaller than the game's 80 x 24 is told so
// before the first screen, instead of meeting one that wraps into rubble.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "line/terminal_size.h"
#include "visit/caller_window.h"
#include "visit/door_host.h"

namespace zorvane::door {

// The size of the terminal on fd; nullopt when fd is no terminal or does not
// know its size (a pty nobody sized reports 0 x 0).
std::optional<TerminalSize> terminalSize(int fd);

// Shows the notice and waits for Enter (CR or LF; other keys are dropped).
// It waits as the game does, so the visit's limits, a hang-up and the
// signals end it here too (host.endReason() says which): false then.
bool askForRoom(DoorHost& host, std::string_view notice);

}  // namespace zorvane::door
