// What the door found out about the caller's terminal, and how: the
// character set, the window size and the telnet terminal name, told to the
// sysop in one line of the activity log per visit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "line/encoding.h"
#include "line/terminal_probe.h"
#include "line/terminal_size.h"

namespace zorvane::door {

// Where the character set came from.
enum class EncodingSource {
    Given,         // -E cp437 or -E utf8
    Default,       // no probe: the line's usual set (CP437 on sockets, the locale)
    Probe,         // the cursor-position probe's answer (or its silence)
    TerminalName,  // a telnet terminal name that only BBS terminals give
    NoAnsi,        // a caller without ANSI cannot be asked
};

enum class SizeSource { None, Pty, Naws, Rlogin, Probe };

struct CallerTerminal {
    Encoding encoding = Encoding::Cp437;
    EncodingSource encodingFrom = EncodingSource::Default;
    ProbeVerdict verdict = ProbeVerdict::NoAnswer;  // when encodingFrom is Probe
    int64_t answerUs = -1;                          // the probe's reply time; -1: none
    std::optional<TerminalSize> size;               // the last one known
    SizeSource sizeFrom = SizeSource::None;
    std::optional<std::string> name;  // TTYPE, or rlogin's terminal field
    bool late = false;                // the reply came after the limit, when CP437 was decided
};

// A terminal name that only terminals speaking CP437 give (SyncTERM,
// NetRunner, the ANSI-BBS names), in any case; xterm-likes say nothing
// of their character set and are probed.
bool namesBbsTerminal(std::string_view name);

// The character set a probe's verdict means: only a clear UTF-8 answer is
// UTF-8; a BBS terminal, a Latin-1 one and silence all get CP437.
Encoding encodingFor(ProbeVerdict verdict);

// "terminal utf8 (probe: utf8 in 3.4 ms), 132 x 50 (NAWS), named xterm"
std::string terminalLogText(const CallerTerminal& terminal);

}  // namespace zorvane::door
