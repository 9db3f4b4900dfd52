// Raw mode on the caller's terminal, undone on every way out: a normal end,
// an error, and SIGINT, SIGTERM or SIGHUP (restored inside the handler).
#pragma once

#include <termios.h>

namespace zorvane::door {

// The terminal settings as they were before raw mode, kept where the signal
// handlers can reach them. One per process.
class TerminalMode {
  public:
    TerminalMode() = default;
    ~TerminalMode() { restore(); }
    TerminalMode(const TerminalMode&) = delete;
    TerminalMode& operator=(const TerminalMode&) = delete;

    // Puts the terminal on fd into raw mode: no echo, no line editing, no
    // signals from keys, no CR/NL translation either way (the screen writer
    // sends CR LF itself). False when fd is no terminal.
    bool enterRaw(int fd);
    // Puts back the settings enterRaw found. Safe to call more than once.
    void restore();
};

// The settings enterRaw applies to a copy of the terminal's own.
termios rawSettings(const termios& original);

// Catches SIGINT, SIGTERM and SIGHUP: the handler restores the terminal at
// once, notes the signal and wakes the waiting host through a pipe, which
// stays readable from then on. Signals after the first change nothing: the
// wind-up the first started goes on, and its waits (locks, a full line) end
// within two seconds of the first.
// SIGPIPE is ignored: a broken line shows up as a failed write.
void installSignalHandlers();
// The signal that asked the visit to end, or 0.
int pendingSignal();
// Readable once a signal came; the connection waits on it too.
int signalWakeFd();
// The window changed (SIGWINCH) since the last call; empties the wake pipe
// of the handler's byte, so a wait does not wake for it again.
bool takeWindowChange();
// After the visit has been wound up: dies of the signal as it asked.
[[noreturn]] void reraise(int signal);

}  // namespace zorvane::door
