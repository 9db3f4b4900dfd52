// One visit of a caller, as the list of its steps: who calls, on which node
// and line, the process made ready, the caller's terminal asked, the game,
// and the end of the visit, written once for every way a visit ends.
#include "door/run_door.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <optional>
#include <string>

#include "bulletin/bulletin_writer.h"
#include "files/activity_log.h"
#include "files/node_activity.h"
#include "game/module.h"
#include "host/version.h"
#include "line/connection.h"
#include "line/rlogin_connection.h"
#include "line/sysop_stderr.h"
#include "line/terminal_mode.h"
#include "line/terminal_size.h"
#include "setup/caller_setup.h"
#include "setup/door_settings.h"
#include "setup/encoding_rule.h"
#include "setup/node_claim.h"
#include "setup/rlogin_caller.h"
#include "setup/setup_probe.h"
#include "setup/terminal_setup.h"
#include "visit/clock.h"
#include "visit/door_host.h"

namespace zorvane::door {

namespace {

std::string loginName() {
    if (const passwd* pw = ::getpwuid(::geteuid()); pw != nullptr && pw->pw_name[0] != '\0')
        return pw->pw_name;
    if (const char* user = std::getenv("USER"); user != nullptr && *user != '\0') return user;
    return "Caller";
}

const char* const kCannotStart = "Zorvane cannot start here; please tell the sysop.";

// Told to the caller as well as to the sysop's stderr (where that is not
// the caller's screen): the caller would otherwise see the line go dead
// without a word.
void refuseCaller(int outFd, const std::string& toCaller, const std::string& toSysop) {
    std::string line = toCaller + "\r\n";
    FdConnection(outFd, outFd).writeAll(line);
    tellSysop(outFd, toSysop);
}

// With --rlogin, a door server's caller is let in, or not, before anything
// of a visit is set up: a refusal leaves one log line and the refusal
// record. The exit status when the visit goes no further; else the options
// name the member's caller from then on.
std::optional<int> letInRloginCaller(Options& options, RloginCaller& member,
                                     std::string& earlyKeys) {
    if (!options.rlogin) return std::nullopt;
    std::string error;
    switch (rloginFrontDoor(options, member, earlyKeys, error)) {
        case FrontDoor::CannotStart:
            refuseCaller(STDOUT_FILENO, kCannotStart, error);
            return 2;
        case FrontDoor::Refused:
            return 0;
        case FrontDoor::In:
            break;
    }
    options.user = member.alias;
    options.alias = member.alias;
    options.aliasGiven = true;
    return std::nullopt;
}

// The caller's descriptors: the socket the BBS or --connect gave, else
// standard input and output.
struct CallerFds {
    bool socket = false;
    int in = STDIN_FILENO;
    int out = STDOUT_FILENO;
};

CallerFds callerFds(const CallerSetup& caller) {
    if (!caller.socketFd) return {};
    return {true, *caller.socketFd, *caller.socketFd};
}

// Holds a node for the visit: with --node auto the lowest free one, else the
// one asked for, played on even when another process holds its lock. None,
// the caller told why and status set, when no node can be had.
std::optional<NodeClaim> claimNode(const Options& options, int asked, int outFd, int& status) {
    if (!options.nodeAuto) return NodeClaim::claimGiven(options.moduleDir, asked);
    std::string error;
    NodeClaim::Failure why{};
    std::optional<NodeClaim> claim =
        NodeClaim::claimLowest(options.moduleDir, options.maxNodes, error, &why);
    if (claim) return claim;
    if (why == NodeClaim::Failure::NoLockFile) {
        // A set-up fault, not a busy BBS: the path and the reason are the
        // sysop's, not the caller's to read.
        refuseCaller(outFd, kCannotStart, error);
        status = 2;
    } else {
        refuseCaller(outFd, error, error);
        status = 3;
    }
    return std::nullopt;
}

// The process made ready for a game on this line.
void prepareProcess(const CallerFds& fds) {
    // A screen often goes out in more than one write (a flush before each
    // pause): with Nagle's algorithm the second waits for the caller's
    // delayed ACK, some 40 ms a key. Not a TCP socket: nothing happens.
    const int noDelay = 1;
    for (int fd : {fds.in, fds.out})
        if (isOpenSocket(fd)) ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);

    installSignalHandlers();
    // Short waits of the key poll must really be short: the default slack
    // of 50 us would almost double them.
    ::prctl(PR_SET_TIMERSLACK, 1000UL, 0, 0, 0);
}

// What the setup found for the sysop: where the BBS's word and what the
// door found disagree, and a fault of ZORVANE.INI (the caller is told that
// too, by the game, without the path), on stderr too where that is not
// the caller's screen.
void logSetupNotes(const std::string& moduleDir, const CallerSetup& caller, int callerOut,
                   ActivityLog& log) {
    for (const std::string& note : caller.notes) log.write(std::string(kLogPrefix) + note);
    if (std::optional<std::string> fault = iniFault(moduleDir)) {
        tellSysop(callerOut, *fault);
        log.write(std::string(kLogPrefix) + *fault);
    }
}

// The line to the caller: its descriptors, with telnet or rlogin spoken on
// top when --telnet or --rlogin asks for it. earlyKeys: what came with the
// rlogin handshake.
class CallerLine {
  public:
    CallerLine(const CallerFds& fds, const Options& options, std::string earlyKeys)
        : fd_(fds.in, fds.out, signalWakeFd()),
          telnet_(fd_),
          rlogin_(fd_, std::move(earlyKeys)),
          telnetOn_(options.telnet),
          rloginOn_(options.rlogin) {
        // A broken line here shows up at the first screen, as any hang-up does.
        if (telnetOn_) telnet_.start();
    }
    Connection& connection() {
        if (telnetOn_) return telnet_;
        if (rloginOn_) return rlogin_;
        return fd_;
    }
    TelnetConnection* telnet() { return telnetOn_ ? &telnet_ : nullptr; }
    RloginConnection* rlogin() { return rloginOn_ ? &rlogin_ : nullptr; }

  private:
    FdConnection fd_;
    TelnetConnection telnet_;
    RloginConnection rlogin_;
    bool telnetOn_, rloginOn_;
};

// What the caller's terminal is asked, and what is known of it already.
TerminalQuestions terminalQuestions(const Options& options, const EncodingChoice& encoding,
                                    const CallerFds& fds, CallerLine& line,
                                    const RloginCaller& member) {
    TerminalQuestions asked;
    asked.probeCharset = encoding.probe;
    asked.encodingFrom =
        options.encoding == OutputEncoding::Auto ? EncodingSource::Default : EncodingSource::Given;
    asked.ptyFd = !fds.socket && ::isatty(fds.out) ? fds.out : -1;
    asked.ptySize = terminalSize(asked.ptyFd);
    asked.telnet = line.telnet();
    asked.rlogin = line.rlogin();
    asked.rloginTerminal = member.terminalType;
    return asked;
}

// The game, unless the visit ended before it. The error that ended the
// visit, if one did.
std::optional<std::string> playGame(DoorHost& host, bool play, int argc, char** argv) {
    try {
        if (!play) return std::nullopt;
        moduleEntry(host, argc, argv);
        // The module did not leave by itself: its slot would go on saying
        // the caller plays. No score is recorded for such a visit.
        if (host.endReason() != EndReason::None) writeNodeActivity(host, "");
    } catch (const std::exception& e) {
        return e.what();
    }
    return std::nullopt;
}

// The end of every visit, however it ended: the last of the screen and the
// terminal's own colours, the terminal as the BBS left it, and what was
// learnt of the caller's terminal in the log; then what is left to do
// once the caller has gone (afterCaller). Then the exit status: 1 after an
// error; after a signal the door dies of it, as the BBS expects.
int closeVisit(DoorHost& host, TerminalMode& terminal, const TerminalQuestions& asked,
               CallerTerminal& callerTerminal, ActivityLog& log, int callerOut,
               const std::optional<std::string>& fault, const std::function<void()>& afterCaller) {
    host.finish();
    terminal.restore();
    completeTerminal(host, asked, callerTerminal);
    log.write(std::string(kLogPrefix) + terminalLogText(callerTerminal));
    afterCaller();
    if (fault) {
        log.write(std::string(kLogPrefix) + *fault);
        tellSysop(callerOut, *fault);
        return 1;
    }
    if (host.endReason() == EndReason::Signal) reraise(pendingSignal());
    return 0;
}

}  // namespace

int runDoor(const Options& given, int argc, char** argv) {
    Options options = given;
    RloginCaller member;
    std::string earlyKeys;
    if (std::optional<int> status = letInRloginCaller(options, member, earlyKeys)) return *status;
    // The drop file is read before anything is written anywhere: a visit
    // that cannot start leaves no trace in the shared files or the log.
    CallerSetup caller;
    std::string error;
    if (!setUpCaller(options, loginName, caller, error)) {
        // The drop file's path and its fault are the sysop's to read; the
        // caller hears only that the door cannot start.
        refuseCaller(options.socketFd.value_or(STDOUT_FILENO), kCannotStart, error);
        return 2;
    }
    const CallerFds fds = callerFds(caller);
    int refused = 0;
    std::optional<NodeClaim> claim = claimNode(options, caller.node, fds.out, refused);
    if (!claim) return refused;
    prepareProcess(fds);
    const EncodingChoice encoding =
        chooseEncoding(options.encoding, lineFactsNow(options, fds.socket));
    const DoorSettings settings =
        doorSettings(options, caller, member, claim->node(), encoding.encoding);

    TerminalMode terminal;
    if (!fds.socket && ::isatty(STDIN_FILENO)) terminal.enterRaw(STDIN_FILENO);
    ActivityLog log(options.logPath(), settings.node,
                    options.logFile ? Links::Follow : Links::Refuse);
    // Whom the visit is for: its first log line, and --who's name for it.
    claim->nameCaller(settings.realName);
    log.write(std::string(kLogPrefix) + callerLogText(settings));
    logSetupNotes(options.moduleDir, caller, fds.out, log);
    MonotonicClock clock;
    CallerLine line(fds, options, std::move(earlyKeys));
    DoorHost host(line.connection(), clock, settings);
    host.logSink = [&log](std::string_view text) { log.write(text); };
    host.signalPending = [] { return pendingSignal(); };
    // The bulletins are written once the caller has gone, so a slow
    // bulletin directory costs the visit nothing.
    bool tableChanged = false;
    host.onTableChanged = [&tableChanged] { tableChanged = true; };
    const auto refreshAfterChange = [&] {
        if (tableChanged)
            refreshBulletins(settings.moduleDir, settings.dataDir,
                             [&log](std::string_view text) { log.write(text); });
    };

    const TerminalQuestions asked = terminalQuestions(options, encoding, fds, line, member);
    CallerTerminal callerTerminal;
    callerTerminal.encoding = settings.encoding;
    callerTerminal.encodingFrom = asked.encodingFrom;
    const bool play = setUpTerminal(host, asked, settings.ansi, callerTerminal);
    const std::optional<std::string> fault = playGame(host, play, argc, argv);
    return closeVisit(host, terminal, asked, callerTerminal, log, fds.out, fault,
                      refreshAfterChange);
}

}  // namespace zorvane::door
