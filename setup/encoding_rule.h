// Which character set the door sends when -E does not say: the one rule, in
// one place, so that a new way of telling (asking the caller's terminal) has
// one function to change.
#pragma once

#include "line/encoding.h"
#include "setup/option_values.h"

namespace zorvane::door {

// What the rule looks at.
struct LineFacts {
    bool socket = false;          // an inherited or connected socket
    bool telnet = false;          // --telnet
    bool dropFile = false;        // started by a BBS with a drop file
    bool outputTerminal = false;  // standard output is a terminal
    bool utf8Locale = false;      // LC_CTYPE's codeset is UTF-8
};

struct EncodingChoice {
    // What goes out when the terminal is not asked, or cannot answer (a
    // caller without ANSI).
    Encoding encoding = Encoding::Cp437;
    // Ask the caller's terminal before the title (the cursor-position
    // probe); its answer then decides.
    bool probe = false;
};

// -E cp437 and -E utf8 always win; -E auto asks. Without -E, a BBS (a drop
// file, a socket, telnet) asks too: its caller may sit at a BBS terminal or
// at a UTF-8 one, and the locale of the pty the BBS made says nothing of
// which; CP437 when the terminal does not answer. A local game without a
// drop file follows the locale; a pipe gets CP437.
EncodingChoice chooseEncoding(OutputEncoding asked, const LineFacts& line);

// The facts of this process. The locale (LC_CTYPE) is set from the
// environment only when it can decide, and only then is it read.
LineFacts lineFactsNow(const Options& options, bool socket);

}  // namespace zorvane::door
