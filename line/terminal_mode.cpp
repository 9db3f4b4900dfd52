// Raw mode and the signal handlers that undo it. Everything the handlers
// touch is plain static data and async-signal-safe calls.
#include "line/terminal_mode.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

#include "host/file_lock.h"

namespace zorvane::door {

namespace {

termios savedSettings;
volatile sig_atomic_t savedFd = -1;
volatile sig_atomic_t caughtSignal = 0;
volatile sig_atomic_t windowChanged = 0;
std::atomic<int64_t> caughtAtUs{0};  // lock-free: written in the handler
static_assert(std::atomic<int64_t>::is_always_lock_free);
int wakePipe[2] = {-1, -1};

void restoreSaved() {
    int fd = savedFd;
    if (fd >= 0) ::tcsetattr(fd, TCSANOW, &savedSettings);
}

// The first signal starts the wind-up; one that follows (a hang-up is often
// SIGHUP and SIGTERM at once) lets it finish: every wait in it is bounded.
void onTerminatingSignal(int sig) {
    int saved = errno;
    restoreSaved();
    if (caughtSignal == 0) {
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        caughtAtUs = static_cast<int64_t>(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000;
        caughtSignal = sig;
        if (wakePipe[1] >= 0) {
            char byte = 1;
            [[maybe_unused]] ssize_t n = ::write(wakePipe[1], &byte, 1);
        }
    }
    errno = saved;
}

void onWindowChange(int) {
    int saved = errno;
    windowChanged = 1;
    if (wakePipe[1] >= 0) {
        char byte = 2;
        [[maybe_unused]] ssize_t n = ::write(wakePipe[1], &byte, 1);
    }
    errno = saved;
}

int64_t signalledAtUs() {
    return caughtAtUs;
}

}  // namespace

termios rawSettings(const termios& original) {
    termios t = original;
    t.c_iflag &=
        ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    t.c_cflag |= CS8;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    return t;
}

bool TerminalMode::enterRaw(int fd) {
    termios original{};
    if (::tcgetattr(fd, &original) != 0) return false;
    savedSettings = original;
    savedFd = fd;
    termios raw = rawSettings(original);
    if (::tcsetattr(fd, TCSANOW, &raw) != 0) {
        savedFd = -1;
        return false;
    }
    return true;
}

void TerminalMode::restore() {
    restoreSaved();
    savedFd = -1;
}

void installSignalHandlers() {
    if (wakePipe[0] < 0 && ::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        wakePipe[0] = wakePipe[1] = -1;
    }
    struct sigaction sa {};
    sa.sa_handler = onTerminatingSignal;
    sigemptyset(&sa.sa_mask);
    // Block the other two while one is handled; no SA_RESTART, so a wait in
    // progress returns at once.
    sigaddset(&sa.sa_mask, SIGINT);
    sigaddset(&sa.sa_mask, SIGTERM);
    sigaddset(&sa.sa_mask, SIGHUP);
    sa.sa_flags = 0;
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGHUP, &sa, nullptr);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
    setEndRequestedClock(signalledAtUs);
    // A resize only wakes the wait; calls it interrupts carry on.
    struct sigaction winch {};
    winch.sa_handler = onWindowChange;
    sigemptyset(&winch.sa_mask);
    winch.sa_flags = SA_RESTART;
    ::sigaction(SIGWINCH, &winch, nullptr);
}

bool takeWindowChange() {
    if (windowChanged == 0) return false;
    windowChanged = 0;
    // A termination signal's byte may go too: its flag stays, and is
    // looked at before every wait.
    char drain[16];
    while (wakePipe[0] >= 0 && ::read(wakePipe[0], drain, sizeof drain) > 0) {
    }
    // Once a termination signal has come the pipe stays readable: writes
    // to a full line look at it to give up at once.
    if (caughtSignal != 0 && wakePipe[1] >= 0) {
        char byte = 1;
        [[maybe_unused]] ssize_t n = ::write(wakePipe[1], &byte, 1);
    }
    return true;
}

int pendingSignal() {
    return caughtSignal;
}

int signalWakeFd() {
    return wakePipe[0];
}

void reraise(int sig) {
    restoreSaved();
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, sig);
    ::sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    ::raise(sig);
    ::_exit(128 + sig);
}

}  // namespace zorvane::door
