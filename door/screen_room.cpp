// The notice for a terminal too small for the 80 x 24 screen, and the wait
// for the caller to make room or play on regardless.
#include "door/screen_room.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include "host/screen_model.h"

namespace zorvane::door {

std::optional<TerminalSize> terminalSize(int fd) {
    winsize ws{};
    if (!::isatty(fd) || ::ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0)
        return std::nullopt;
    return TerminalSize{ws.ws_col, ws.ws_row};
}

std::string roomNotice(TerminalSize size) {
    if (size.columns >= ScreenModel::kColumns && size.rows >= ScreenModel::kRows) return "";
    // Plain text only: the caller's terminal is about to be asked nothing
    // else, and no escape sequence would help a screen this size.
    return "Your screen is " + std::to_string(size.columns) + " x " + std::to_string(size.rows) +
           "; Zorvane needs " + std::to_string(ScreenModel::kColumns) + " x " +
           std::to_string(ScreenModel::kRows) +
           ".\r\nMake it larger and press Enter, or press Enter to play.\r\n";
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
