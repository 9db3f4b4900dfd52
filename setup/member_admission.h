// Whether a door server lets an rlogin caller in: the member BBS named by
// the tag in "[TAG]alias", its secret in the client user name and the
// address the connection came from, as MEMBERS.INI asks.
#pragma once

#include <netinet/in.h>

#include <optional>
#include <string>

#include "line/rlogin_filter.h"
#include "setup/member_list.h"

namespace zorvane::door {

enum class Refusal {
    None,
    Malformed,           // no "[TAG]alias", or no alias left once cleaned
    UnknownTag,          // no member has this tag
    OtherMembersSecret,  // the secret of another member, sent from that member's address
    WrongSecret,
    AddressNotAllowed,
};

struct Admission {
    Refusal refusal = Refusal::Malformed;
    const MemberBbs* member = nullptr;  // when let in
    std::string alias;                  // cleaned, cut to the game's name field
    // For the log: the tag as sent (letters and digits only), and the member
    // whose secret came with it.
    std::string tag, otherTag;
};

// How many other members' hashes a wrong secret is tried against.
inline constexpr int kMaxOtherSecretTries = 4;

Admission admitCaller(const MemberList& list, const RloginHandshake& handshake,
                      const std::optional<in6_addr>& peer);

// One line for the sysop's log: why, from where; never the secret.
std::string refusalLogText(const Admission& admission, const std::string& peer);

// What the caller reads before the line closes; the same for every refusal
// but the malformed one, so a stranger learns nothing of the list.
const char* refusalCallerText(Refusal refusal);

// The terminal field: "ansi/38400" gives "ansi"; "xtrn=CODE" a door code.
struct RloginTerminal {
    std::string type;  // printable ASCII, at most 40 characters
    std::string doorCode;
};
RloginTerminal parseRloginTerminal(const std::string& field);

}  // namespace zorvane::door
