// The door server's front door: every refusal is one line to the caller
// and one to the log, and touches nothing else.
#include "setup/rlogin_caller.h"

#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "files/activity_log.h"
#include "files/file_names.h"
#include "host/version.h"
#include "setup/member_admission.h"

namespace zorvane::door {

namespace {

// BSD rlogind's way to say no: a byte 1, then the reason. A client may show
// the reason or only an error of its own (Debian's rsh-redone-rlogin says
// it got no NUL byte); the log has the reason either way.
void tellRefusal(RloginConnection& line, const char* text) {
    line.writeAll(std::string("\x01") + text + "\r\n");
}

}  // namespace

std::optional<in6_addr> socketPeer(int fd) {
    sockaddr_storage peer{};
    socklen_t size = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0) return std::nullopt;
    return peerAddress(peer);
}

bool admitRloginCaller(RloginConnection& line, const MemberList& members, RefusalRecord& record,
                       const RloginWorld& world, RloginCaller& caller) {
    const std::string peer = world.peer ? addressText(*world.peer) : "a local line";
    // An address that kept failing waits before it is heard at all.
    if (world.peer)
        if (const int delay = record.delaySeconds(*world.peer, world.wallSeconds()); delay > 0)
            world.sleep(delay);

    const HandshakeStatus status =
        line.readHandshake(RloginConnection::kHandshakeLimitUs, world.nowUs);
    if (status != HandshakeStatus::Done) {
        const char* why = status == HandshakeStatus::Malformed ? line.handshake().fault()
                                                               : "no whole handshake in time";
        world.log("rlogin caller from " + peer + " refused: " + why);
        if (status == HandshakeStatus::Malformed)
            tellRefusal(line, refusalCallerText(Refusal::Malformed));
        if (world.peer) record.noteRefusal(*world.peer, world.wallSeconds());
        return false;
    }
    const RloginHandshake& handshake = line.handshake().handshake();
    const Admission admission = admitCaller(members, handshake, world.peer);
    if (admission.refusal != Refusal::None) {
        world.log(refusalLogText(admission, peer));
        tellRefusal(line, refusalCallerText(admission.refusal));
        if (world.peer) record.noteRefusal(*world.peer, world.wallSeconds());
        return false;
    }
    if (!line.acknowledge()) return false;
    if (world.peer) record.noteAdmission(*world.peer);

    const RloginTerminal terminal = parseRloginTerminal(handshake.terminal);
    caller.alias = admission.alias;
    caller.tag = admission.member->tag;
    caller.bbsName = admission.member->name;
    caller.terminalType = terminal.type;
    caller.doorCode = terminal.doorCode;
    caller.peer = peer;
    std::string note =
        "rlogin caller from " + peer + " let in: [" + caller.tag + "] " + caller.bbsName;
    if (!terminal.type.empty()) note += ", terminal " + terminal.type;
    // One door here: a code names it at another server, and is only noted.
    if (!terminal.doorCode.empty()) note += ", door code " + terminal.doorCode;
    world.log(note);
    return true;
}

FrontDoor rloginFrontDoor(const Options& options, RloginCaller& caller, std::string& earlyKeys,
                          std::string& error) {
    if (options.telnet || options.dropFile || options.socketFd || options.connectHost) {
        error =
            "--rlogin reads its caller from the rlogin handshake on standard input and "
            "output: no --telnet, -D, -S or --connect with it";
        return FrontDoor::CannotStart;
    }
    MemberList members;
    if (!loadMemberList(memberListPath(options.moduleDir), members, error))
        return FrontDoor::CannotStart;

    ActivityLog log(options.logFile.value_or(activityLogPath(options.moduleDir)), 0,
                    options.logFile ? Links::Follow : Links::Refuse);
    RefusalRecord record(options.moduleDir);
    RloginWorld world;
    world.peer = socketPeer(STDIN_FILENO);
    world.nowUs = [] {
        timespec ts{};
        ::clock_gettime(CLOCK_MONOTONIC, &ts);
        return static_cast<int64_t>(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
    };
    world.wallSeconds = [] { return static_cast<int64_t>(::time(nullptr)); };
    world.sleep = [](int seconds) {
        timespec ts{seconds, 0};
        while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
        }
    };
    world.log = [&log](const std::string& line) { log.write(kLogPrefix + line); };

    FdConnection line(STDIN_FILENO, STDOUT_FILENO);
    RloginConnection rlogin(line);
    if (!admitRloginCaller(rlogin, members, record, world, caller)) return FrontDoor::Refused;
    // A real rlogin client answers with its window size; gateways ignore it.
    askWindowSize(STDOUT_FILENO);
    earlyKeys = rlogin.takeEarlyKeys();
    return FrontDoor::In;
}

}  // namespace zorvane::door
