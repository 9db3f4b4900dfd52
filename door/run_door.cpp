// zorvane: runs the game for one caller as a door of a Unix BBS. Parses the
// command line and the drop file, takes a node, sets the line up, runs the
// module, and undoes it all in one place whichever way the visit ended.
// Exit status: 0 a visit, 1 an internal error, 2 a bad command line or drop
// file or a module directory without room for node locks (nothing written),
// 3 no free node.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "door/options.h"
#include "files/activity_log.h"
#include "files/node_activity.h"
#include "game/module.h"
#include "host/version.h"
#include "line/connection.h"
#include "line/rlogin_connection.h"
#include "line/terminal_mode.h"
#include "line/terminal_size.h"
#include "setup/caller_setup.h"
#include "setup/door_settings.h"
#include "setup/encoding_rule.h"
#include "setup/node_claim.h"
#include "setup/rlogin_caller.h"
#include "setup/setup_probe.h"
#include "setup/terminal_setup.h"
#include "sysop/sysop_commands.h"
#include "visit/clock.h"
#include "visit/door_host.h"

using namespace zorvane;
using namespace zorvane::door;

namespace {

std::string loginName() {
    if (const passwd* pw = ::getpwuid(::geteuid()); pw != nullptr && pw->pw_name[0] != '\0')
        return pw->pw_name;
    if (const char* user = std::getenv("USER"); user != nullptr && *user != '\0') return user;
    return "Caller";
}

const char* const kCannotStart = "Zorvane cannot start here; please tell the sysop.";

// Told to the caller as well as to the sysop's stderr: the caller would
// otherwise see the line go dead without a word.
void refuseCaller(int outFd, const std::string& toCaller, const std::string& toSysop) {
    std::string line = toCaller + "\r\n";
    FdConnection(outFd, outFd).writeAll(line);
    std::fprintf(stderr, "zorvane: %s\n", toSysop.c_str());
}

int runDoor(const Options& given, int argc, char** argv) {
    Options options = given;
    std::string error;
    // A door server's caller is let in, or not, before anything of a visit
    // is set up: a refusal leaves one log line and the refusal record.
    RloginCaller member;
    std::string earlyKeys;
    if (options.rlogin) {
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
    }
    // The drop file is read before anything is written anywhere: a visit
    // that cannot start leaves no trace in the shared files or the log.
    CallerSetup caller;
    if (!setUpCaller(options, loginName, caller, error)) {
        std::fprintf(stderr, "zorvane: %s\n", error.c_str());
        return 2;
    }
    const bool socket = caller.socketFd.has_value();
    int inFd = socket ? *caller.socketFd : STDIN_FILENO;
    int outFd = socket ? *caller.socketFd : STDOUT_FILENO;

    std::optional<NodeClaim> claim;
    if (options.nodeAuto) {
        NodeClaim::Failure why{};
        claim = NodeClaim::claimLowest(options.moduleDir, options.maxNodes, error, &why);
        if (!claim && why == NodeClaim::Failure::NoLockFile) {
            // A set-up fault, not a busy BBS: the path and the reason are
            // the sysop's, not the caller's to read.
            refuseCaller(outFd, kCannotStart, error);
            return 2;
        }
        if (!claim) {
            refuseCaller(outFd, error, error);
            return 3;
        }
    } else {
        claim = NodeClaim::claimGiven(options.moduleDir, caller.node);
    }

    // A screen often goes out in more than one write (a flush before each
    // pause): with Nagle's algorithm the second waits for the caller's
    // delayed ACK, some 40 ms a key. Not a TCP socket: nothing happens.
    const int noDelay = 1;
    for (int fd : {inFd, outFd})
        if (isOpenSocket(fd)) ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);

    installSignalHandlers();
    // Short waits of the key poll must really be short: the default slack
    // of 50 us would almost double them.
    ::prctl(PR_SET_TIMERSLACK, 1000UL, 0, 0, 0);

    const EncodingChoice encoding = chooseEncoding(options.encoding, lineFactsNow(options, socket));
    const DoorSettings settings =
        doorSettings(options, caller, member, claim->node(), encoding.encoding);

    TerminalMode terminal;
    if (!socket && ::isatty(STDIN_FILENO)) terminal.enterRaw(STDIN_FILENO);

    ActivityLog log(options.logPath(), settings.node,
                    options.logFile ? Links::Follow : Links::Refuse);
    // Whom the visit is for: its first log line, and --who's name for it.
    claim->nameCaller(settings.realName);
    log.write(std::string(kLogPrefix) + callerLogText(settings));
    for (const std::string& note : caller.notes) log.write(std::string(kLogPrefix) + note);
    // The caller is told too, by the game; the sysop reads it here.
    if (std::optional<std::string> fault = iniFault(options.moduleDir)) {
        std::fprintf(stderr, "zorvane: %s\n", fault->c_str());
        log.write(std::string(kLogPrefix) + *fault);
    }
    MonotonicClock clock;
    FdConnection fdLine(inFd, outFd, signalWakeFd());
    TelnetConnection telnetLine(fdLine);
    RloginConnection rloginLine(fdLine, std::move(earlyKeys));
    Connection& line = options.telnet   ? static_cast<Connection&>(telnetLine)
                       : options.rlogin ? static_cast<Connection&>(rloginLine)
                                        : fdLine;
    // A broken line here shows up at the first screen, as any hang-up does.
    if (options.telnet) telnetLine.start();

    DoorHost host(line, clock, settings);
    host.logSink = [&log](std::string_view line) { log.write(line); };
    host.signalPending = [] { return pendingSignal(); };

    TerminalQuestions asked;
    asked.probeCharset = encoding.probe;
    asked.encodingFrom =
        options.encoding == OutputEncoding::Auto ? EncodingSource::Default : EncodingSource::Given;
    asked.ptyFd = !socket && ::isatty(outFd) ? outFd : -1;
    asked.ptySize = terminalSize(asked.ptyFd);
    asked.telnet = options.telnet ? &telnetLine : nullptr;
    asked.rlogin = options.rlogin ? &rloginLine : nullptr;
    asked.rloginTerminal = member.terminalType;
    CallerTerminal callerTerminal;
    callerTerminal.encoding = settings.encoding;
    callerTerminal.encodingFrom = asked.encodingFrom;
    bool play = setUpTerminal(host, asked, settings.ansi, callerTerminal);

    try {
        if (play) {
            moduleEntry(host, argc, argv);
            // The module did not leave by itself: its slot would go on saying
            // the caller plays. No score is recorded for such a visit.
            if (host.endReason() != EndReason::None) writeNodeActivity(host, "");
        }
        host.finish();
    } catch (const std::exception& e) {
        host.finish();
        terminal.restore();
        completeTerminal(host, asked, callerTerminal);
        log.write(std::string(kLogPrefix) + terminalLogText(callerTerminal));
        std::fprintf(stderr, "zorvane: %s\n", e.what());
        return 1;
    }
    terminal.restore();
    completeTerminal(host, asked, callerTerminal);
    log.write(std::string(kLogPrefix) + terminalLogText(callerTerminal));
    if (host.endReason() == EndReason::Signal) reraise(pendingSignal());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    std::string error;
    switch (parseOptions(argc, argv, options, error)) {
        case ParseOutcome::Help:
            std::fputs(usageText(), stdout);
            return 0;
        case ParseOutcome::Version:
            std::printf("%s\n", kVersionText);
            return 0;
        case ParseOutcome::UsageError:
            std::fprintf(stderr, "zorvane: %s\nTry 'zorvane --help' for the options.\n",
                         error.c_str());
            return 2;
        case ParseOutcome::Run:
            break;
    }
    if (!options.sysopCommand.empty()) return runSysopCommand(options);
    return runDoor(options, argc, argv);
}
