// Which character set the door sends when -E does not say: the one rule, in
// one place, so that a new way of telling (asking the caller's terminal) has
// one function to change.
#pragma once

#include "door/encoding.h"
#include "door/option_values.h"

namespace zorvane::door {

// What the rule looks at.
struct LineFacts {
    bool socket = false;          // an inherited or connected socket
    bool telnet = false;          // --telnet
    bool dropFile = false;        // started by a BBS with a drop file
    bool outputTerminal = false;  // standard output is a terminal
    bool utf8Locale = false;      // LC_CTYPE's codeset is UTF-8
};

// -E always wins. A BBS (a drop file, a socket, telnet) means a BBS
// terminal on the far side: CP437, whatever the locale of the pty the BBS
// made. Only a local game without a drop file, on a terminal, follows the
// locale.
Encoding chooseEncoding(OutputEncoding asked, const LineFacts& line);

// The facts of this process; the locale must be set (setlocale) before.
LineFacts lineFactsNow(const Options& options, bool socket);

}  // namespace zorvane::door
