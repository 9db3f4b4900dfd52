// The notice for a terminal too small for the 80 x 24 screen, and the wait
// for the caller to make room or play on regardless.
#include "visit/screen_room.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace zorvane::door {

std::optional<TerminalSize> terminalSize(int fd) {
    winsize ws{};
    if (!::isatty(fd) || ::ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0)
        return std::nullopt;
    return TerminalSize{ws.ws_col, ws.ws_row};
}

bool askForRoom(DoorHost& host, std::string_view notice) {
    try {
        host.writeDirect(notice);
        host.hostWaitKeyFrom("\r\n");
    } catch (const ModuleEnded&) {
        return false;
    }
    return true;
}

}  // namespace zorvane::door
