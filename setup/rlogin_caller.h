// A door server's caller arriving over rlogin: the handshake read, the
// member BBS checked against MEMBERS.INI, and the answer sent (the NUL that
// lets the caller in, or one line and the end), before anything of a visit
// is set up or written.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "line/rlogin_connection.h"
#include "setup/member_list.h"
#include "setup/option_values.h"
#include "setup/refusal_record.h"

namespace zorvane::door {

struct RloginCaller {
    std::string alias;  // cleaned, cut to the name field
    std::string tag, bbsName;
    std::string terminalType, doorCode;  // from the terminal field
    std::string peer;                    // the address, for the log
};

// What the step needs from outside, so a test can play it without a clock,
// a socket or a sleep.
struct RloginWorld {
    std::optional<in6_addr> peer;          // none: not a socket of the network
    std::function<int64_t()> nowUs;        // a monotonic clock
    std::function<int64_t()> wallSeconds;  // the time of day, for the record
    std::function<void(int seconds)> sleep;
    std::function<void(const std::string&)> log;  // one line of the activity log
};

// True when the caller is let in: the NUL has gone out and caller is
// filled. False when refused (told, logged, noted in the record) or gone.
bool admitRloginCaller(RloginConnection& line, const MemberList& members, RefusalRecord& record,
                       const RloginWorld& world, RloginCaller& caller);

// The peer of a connected socket, IPv4 mapped; none for other descriptors.
std::optional<in6_addr> socketPeer(int fd);

enum class FrontDoor {
    In,           // caller filled, the NUL sent; earlyKeys came with the handshake
    Refused,      // told, logged: the process ends with status 0
    CannotStart,  // no usable MEMBERS.INI, or options rlogin cannot take: error says
};

// --rlogin's whole front door on standard input and output, before a node
// is taken: MEMBERS.INI read, the caller admitted or refused, the client
// asked for its window size. Logs to the visit's activity log as node 0.
FrontDoor rloginFrontDoor(const Options& options, RloginCaller& caller, std::string& earlyKeys,
                          std::string& error);

}  // namespace zorvane::door
