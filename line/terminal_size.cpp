// The size a terminal on a descriptor knows of itself.
#include "line/terminal_size.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace zorvane::door {

std::optional<TerminalSize> terminalSize(int fd) {
    winsize ws{};
    if (!::isatty(fd) || ::ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0)
        return std::nullopt;
    return TerminalSize{ws.ws_col, ws.ws_row};
}

}  // namespace zorvane::door
