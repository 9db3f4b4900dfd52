// Asking the caller's terminal, and what the answer changes.
#include "setup/terminal_setup.h"

#include "line/terminal_mode.h"

namespace zorvane::door {

bool setUpTerminal(DoorHost& host, const TerminalQuestions& asked, bool ansi,
                   CallerTerminal& terminal) {
    if (asked.telnet != nullptr) {
        TelnetConnection* telnet = asked.telnet;
        host.reportSource = SizeSource::Naws;
        host.windowReport = [telnet] { return telnet->takeWindowReport(); };
    } else if (asked.rlogin != nullptr) {
        RloginConnection* rlogin = asked.rlogin;
        host.reportSource = SizeSource::Rlogin;
        host.windowReport = [rlogin] { return rlogin->takeWindowReport(); };
    } else if (asked.ptyFd >= 0) {
        host.reportSource = SizeSource::Pty;
        host.windowReport = [fd = asked.ptyFd] {
            return takeWindowChange() ? terminalSize(fd) : std::optional<TerminalSize>();
        };
    }

    // Only an ANSI terminal answers; a plain caller is asked nothing.
    const bool askCharset = ansi && asked.probeCharset;
    const bool askSize = ansi && !asked.ptySize;
    if (asked.probeCharset && !ansi) terminal.encodingFrom = EncodingSource::NoAnsi;
    const TelnetConnection* telnet = asked.telnet;
    const std::function<bool()> named = [telnet, &asked] {
        if (asked.rlogin != nullptr) return namesBbsTerminal(asked.rloginTerminal);
        if (telnet == nullptr) return false;
        const std::optional<std::string>& name = telnet->filter().terminalName();
        return name && namesBbsTerminal(*name);
    };
    if (!host.probeTerminal(askCharset, askSize, named)) return false;
    if (askCharset) {
        const TerminalProbe& probe = *host.probe();
        terminal.answerUs = probe.answerUs();
        if (named()) {
            terminal.encoding = Encoding::Cp437;
            terminal.encodingFrom = EncodingSource::TerminalName;
        } else {
            terminal.verdict = probe.verdict();
            terminal.encoding = encodingFor(terminal.verdict);
            terminal.encodingFrom = EncodingSource::Probe;
        }
        host.setEncoding(terminal.encoding);
    }

    // A BBS pty is sized to the caller's screen, a telnet client says its
    // size, and the probe found the rest: one too small for the game hears
    // why before the first screen wraps into rubble.
    std::optional<TerminalSize> size = host.lastReportedSize();
    if (!size) size = asked.ptySize;
    return host.watchWindow(size);
}

void completeTerminal(const DoorHost& host, const TerminalQuestions& asked,
                      CallerTerminal& terminal) {
    if (std::optional<TerminalSize> size = host.lastReportedSize()) {
        terminal.size = size;
        terminal.sizeFrom = host.lastSizeSource();
    } else if (asked.ptySize) {
        terminal.size = asked.ptySize;
        terminal.sizeFrom = SizeSource::Pty;
    }
    if (asked.telnet != nullptr) terminal.name = asked.telnet->filter().terminalName();
    if (asked.rlogin != nullptr && !asked.rloginTerminal.empty())
        terminal.name = asked.rloginTerminal;
    // A reply after the limit changed nothing, but tells the sysop how slow
    // the caller's line is.
    if (terminal.encodingFrom == EncodingSource::Probe && host.probe()->answeredLate()) {
        terminal.late = true;
        terminal.answerUs = host.probe()->answerUs();
    }
}

}  // namespace zorvane::door
