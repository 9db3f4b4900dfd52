// Letting a door server's caller in: every check, and every refusal's
// words for the caller and for the log.
#include "setup/member_admission.h"

#include <algorithm>
#include <cctype>

#include "host/caller_name.h"
#include "setup/crypt_library.h"
#include "setup/secret_hash.h"

namespace zorvane::door {

namespace {

// What of a stranger's text may go into a log line: printable ASCII, short.
std::string loggable(std::string_view text, std::size_t limit) {
    std::string out;
    for (char c : text)
        if (out.size() < limit && c > 0x20 && c < 0x7F) out += c;
    return out;
}

bool allowedFrom(const MemberBbs& member, const std::optional<in6_addr>& peer) {
    if (member.addresses.empty()) return true;
    if (!peer) return false;
    return std::any_of(member.addresses.begin(), member.addresses.end(),
                       [&peer](const AddressRange& range) { return range.contains(*peer); });
}

}  // namespace

Admission admitCaller(const MemberList& list, const RloginHandshake& handshake,
                      const std::optional<in6_addr>& peer) {
    Admission a;
    // Some gateways send the caller first and the secret second.
    const bool swapped =
        !handshake.serverUser.starts_with('[') && handshake.clientUser.starts_with('[');
    const std::string& user = swapped ? handshake.clientUser : handshake.serverUser;
    const std::string& secret = swapped ? handshake.serverUser : handshake.clientUser;
    const std::size_t close = user.find(']');
    if (user.empty() || user[0] != '[' || close == std::string::npos || close < 2) return a;
    const std::string tag = user.substr(1, close - 1);
    a.tag = loggable(tag, kMaxTagLength + 1);
    const MemberBbs* member = list.find(tag);
    if (member == nullptr) {
        a.refusal = Refusal::UnknownTag;
        return a;
    }
    std::string alias = user.substr(close + 1);
    if (member->dashIsSpace) std::replace(alias.begin(), alias.end(), '-', ' ');
    a.alias = cleanName(alias);
    if (a.alias.empty()) return a;

    if (!member->secretHash.empty() && !secretMatches(secret, member->secretHash)) {
        a.refusal = Refusal::WrongSecret;
        // A member sending its own secret under another's tag: the sysop
        // wants to know which member it was. Only the members this address
        // belongs to are tried, and a few at most: each try costs a hash,
        // and a stranger must not make one refusal cost hundreds.
        int tries = 0;
        for (const MemberBbs& other : list.members) {
            if (&other == member || other.secretHash.empty() || other.addresses.empty() ||
                !allowedFrom(other, peer))
                continue;
            if (++tries > kMaxOtherSecretTries) break;
            if (secretMatches(secret, other.secretHash)) {
                a.refusal = Refusal::OtherMembersSecret;
                a.otherTag = other.tag;
                break;
            }
        }
        return a;
    }
    if (!allowedFrom(*member, peer)) {
        a.refusal = Refusal::AddressNotAllowed;
        return a;
    }
    a.refusal = Refusal::None;
    a.member = member;
    return a;
}

std::string refusalLogText(const Admission& a, const std::string& peer) {
    const std::string from = "rlogin caller from " + peer + " refused: ";
    const std::string tag = "[" + a.tag + "]";
    switch (a.refusal) {
        case Refusal::None:
            return "rlogin caller from " + peer + " let in";
        case Refusal::Malformed:
            return from +
                   (a.tag.empty() ? "no [TAG]alias in the handshake" : "no name after " + tag);
        case Refusal::UnknownTag:
            return from + "no member has the tag " + tag;
        case Refusal::OtherMembersSecret:
            return from + "tag " + tag + " sent with the secret of [" + a.otherTag + "]";
        case Refusal::WrongSecret:
            // Refused all the same, but the sysop must not go looking for a
            // wrong secret when no secret could be checked at all.
            if (cryptLibrary() == nullptr)
                return from + "secret for " + tag + " not checked: " + cryptLoadError();
            return from + "wrong secret for " + tag;
        case Refusal::AddressNotAllowed:
            return from + "member " + tag + " may not connect from this address";
    }
    return from;
}

const char* refusalCallerText(Refusal refusal) {
    if (refusal == Refusal::Malformed)
        return "This is a door server: please call through your BBS's door menu.";
    return "Your BBS is not let in here; please tell your sysop.";
}

RloginTerminal parseRloginTerminal(const std::string& field) {
    RloginTerminal t;
    constexpr std::string_view kDoor = "xtrn=";
    if (field.size() >= kDoor.size() &&
        std::equal(kDoor.begin(), kDoor.end(), field.begin(), [](char a, char b) {
            return a == std::tolower(static_cast<unsigned char>(b));
        })) {
        t.doorCode = loggable(std::string_view(field).substr(kDoor.size()), 40);
        return t;
    }
    t.type = loggable(std::string_view(field).substr(0, field.find('/')), 40);
    return t;
}

}  // namespace zorvane::door
