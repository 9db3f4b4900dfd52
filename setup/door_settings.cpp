// Everything the door host is started with, gathered in one place.
#include "setup/door_settings.h"

#include <unistd.h>

namespace zorvane::door {

DoorSettings doorSettings(const Options& options, const CallerSetup& caller,
                          const RloginCaller& member, int node, Encoding encoding) {
    DoorSettings s;
    s.moduleDir = options.moduleDir;
    s.dataDir = options.dataDirectory();
    s.node = node;
    s.maxNodes = options.maxNodes;
    s.realName = caller.realName;
    s.alias = caller.alias;
    s.ansi = caller.ansi;
    s.encoding = encoding;
    s.seed = options.seed;
    s.pauseScale = options.pauseScale;
    s.idleTimeout = options.idleTimeout;
    s.minutesLeft = caller.minutesLeft;
    s.memberBbsTag = member.tag;
    s.memberBbsName = member.bbsName;
    // No BBS between: the game was started at this very terminal.
    s.localTerminal = !caller.socketFd && !options.telnet && !options.rlogin && !options.dropFile &&
                      ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO);
    return s;
}

}  // namespace zorvane::door
