// The sysop's lines on standard error, kept off the caller's screen: a
// BBS often hands a door one pty or socket as all three of its standard
// descriptors, and a local game's stderr is the player's terminal, so what
// the door tells the sysop there (paths, reasons) would reach the caller.
#pragma once

#include <string_view>

namespace zorvane::door {

// Standard error is the caller's line: the same open file as the line's
// output (one pty, tty or socket), or a terminal as that output is one.
bool standardErrorIsCallersLine(int callerOutputFd);

// "zorvane: line" on standard error where that is not the caller's line;
// true when it went there. The sysop's log has it too, from the caller.
bool tellSysop(int callerOutputFd, std::string_view line);

}  // namespace zorvane::door
