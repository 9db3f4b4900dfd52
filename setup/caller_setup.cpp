// The caller's data from the drop file and the command line.
#include "setup/caller_setup.h"

#include <sys/stat.h>

#include <algorithm>

#include "host/caller_name.h"
#include "line/connect_back.h"

namespace zorvane::door {

namespace {

constexpr int kLastNode = 32767;  // nodeNumber is 16-bit
// The BBS opened the port just before it started the door.
constexpr int kConnectTimeoutMs = 10000;

}  // namespace

bool isOpenSocket(int fd) {
    if (fd < 0) return false;
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

namespace {

// What a descriptor the BBS named turned out to be, for the log.
std::string whatIs(int fd) {
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) return "not open";
    if (S_ISFIFO(st.st_mode)) return "a pipe";
    if (S_ISCHR(st.st_mode)) return "a terminal or device";
    if (S_ISREG(st.st_mode)) return "a file";
    return "no socket";
}

const char* const kStdio = "standard input and output used";

}  // namespace

CallerSetup mergeCaller(const Options& options, const DropFile* drop, const LoginName& loginName) {
    CallerSetup out;
    CallerSetup& s = out;
    // A --user that cleans down to nothing (a BBS placeholder left empty, a
    // name of control bytes) would put a nameless line in the score table.
    const std::string user = options.user ? cleanName(*options.user) : "";
    if (!user.empty())
        s.realName = user;
    else if (drop != nullptr)
        s.realName = drop->realName;
    else
        s.realName = cleanName(loginName());

    if (options.aliasGiven)
        s.alias = cleanName(options.alias);
    else if (drop != nullptr)
        s.alias = drop->alias;

    s.ansi = options.ansiGiven || drop == nullptr ? options.ansi : drop->ansi;

    // Node 0 is how some BBSes name the local console; a slot below node 1
    // does not exist, so it plays as node 1.
    if (options.nodeGiven || drop == nullptr || !drop->node)
        s.node = options.node;
    else
        s.node = std::clamp(*drop->node, 1, kLastNode);

    if (options.minutesLeft) {
        s.minutesLeft = options.minutesLeft;
    } else if (drop != nullptr) {
        s.minutesLeft = drop->minutesLeft;
        if (!drop->timeNote.empty()) out.notes.push_back(drop->timeNote);
    }

    // The door goes by what it finds on the descriptor, not by what the BBS
    // says it is: a handle of -1, or one that is not open, is how a BBS says
    // there is no socket (an SSH caller), and BBSes have written "telnet"
    // while handing the door its standard input and output.
    if (options.socketFd) {
        const int fd = *options.socketFd;
        if (isOpenSocket(fd))
            out.socketFd = fd;
        else if (fd >= 0)
            out.notes.push_back("--socket " + std::to_string(fd) + " is " + whatIs(fd) + ": " +
                                kStdio);
    } else if (drop != nullptr && drop->commType && drop->commHandle) {
        const int fd = *drop->commHandle;
        const bool socket = isOpenSocket(fd);
        const std::string said = "DOOR32.SYS says comm type " + std::to_string(*drop->commType) +
                                 " with handle " + std::to_string(fd);
        if (*drop->commType == 2 && socket)
            out.socketFd = fd;
        else if (*drop->commType == 2)
            out.notes.push_back(said + ", which is " + whatIs(fd) + ": " + kStdio);
        else if (socket)
            out.notes.push_back(said + ", an open socket: " + kStdio + " (-S " +
                                std::to_string(fd) + " talks on the socket)");
    }
    return out;
}

bool setUpCaller(const Options& options, const LoginName& loginName, CallerSetup& out,
                 std::string& error) {
    std::optional<DropFile> drop;
    if (options.dropFile) {
        std::optional<int> nodeHint;
        if (options.nodeGiven) nodeHint = options.node;
        drop = readDropFile(*options.dropFile, error, nodeHint);
        if (!drop) return false;
    }
    out = mergeCaller(options, drop ? &*drop : nullptr, loginName);
    if (options.connectHost) {
        const int fd =
            connectBack(*options.connectHost, options.connectPort, kConnectTimeoutMs, error);
        if (fd < 0) return false;
        out.socketFd = fd;
    }
    return true;
}

std::string callerLogText(const DoorSettings& settings) {
    std::string text = "visit begins: " + settings.realName;
    if (!settings.alias.empty() && settings.alias != settings.realName)
        text += " (alias " + settings.alias + ")";
    return text;
}

}  // namespace zorvane::door
