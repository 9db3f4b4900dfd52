// Before the title: the caller's terminal asked what it is where nothing
// else says (the character set, the size), the too-small notice where it
// applies, and the window watched for the rest of the visit.
#pragma once

#include <optional>

#include "line/caller_terminal.h"
#include "line/connection.h"
#include "line/rlogin_connection.h"
#include "visit/door_host.h"

namespace zorvane::door {

struct TerminalQuestions {
    // -E auto, or the line's default.
    bool probeCharset = false;
    // Where the character set came from when it is not probed.
    EncodingSource encodingFrom = EncodingSource::Default;
    // The caller's terminal when the line is one, and its size if it knows it.
    int ptyFd = -1;
    std::optional<TerminalSize> ptySize;
    TelnetConnection* telnet = nullptr;  // with --telnet
    RloginConnection* rlogin = nullptr;  // with --rlogin
    std::string rloginTerminal;          // its handshake's terminal type
};

// Fills terminal with what was learnt. False when the visit ended before the
// game (a hang-up, a signal, no key at the notice).
bool setUpTerminal(DoorHost& host, const TerminalQuestions& asked, bool ansi,
                   CallerTerminal& terminal);

// What the rest of the visit added: the last size, the terminal name.
void completeTerminal(const DoorHost& host, const TerminalQuestions& asked,
                      CallerTerminal& terminal);

}  // namespace zorvane::door
