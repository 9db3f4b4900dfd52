// MEMBERS.INI in the module directory: the door server's member BBSes, one
// section each, and how each is let in.
//
//   [ABC]                      the tag the member sends as "[ABC]alias"
//   Name = Anna's Board        shown over its own table (1 to 40 characters)
//   Secret = $y$j9T$...        the hash `zorvane --member-secret` prints; the
//                              member sends the secret as rlogin's client user
//   Addresses = 192.0.2.7 2001:db8::/32   where it may connect from
//   DashIsSpace = yes          its gateway sends spaces in names as '-'
//
// A member needs a Secret, Addresses or both (then both must match).
#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorvane::door {

inline constexpr std::size_t kMaxMemberBbses = 256;
inline constexpr std::size_t kMaxTagLength = 8;
inline constexpr std::size_t kMaxBbsNameLength = 40;

// An address or a network: IPv4 addresses are kept as IPv4-mapped IPv6.
struct AddressRange {
    in6_addr address{};
    int prefix = 128;
    bool contains(const in6_addr& peer) const;
};

struct MemberBbs {
    std::string tag;  // upper case
    std::string name;
    std::string secretHash;  // empty: no secret asked
    std::vector<AddressRange> addresses;
    bool dashIsSpace = false;
};

struct MemberList {
    std::vector<MemberBbs> members;
    const MemberBbs* find(std::string_view tag) const;  // any case
};

// "192.0.2.7", "198.51.100.0/24", "2001:db8::/32"; nullopt when not one.
std::optional<AddressRange> parseAddressRange(std::string_view text);
// A peer as getpeername gives it, IPv4 mapped; nullopt for other families.
std::optional<in6_addr> peerAddress(const sockaddr_storage& peer);
// The peer's address for a log line: "192.0.2.7", "2001:db8::1".
std::string addressText(const in6_addr& address);

// Reads the list from the file's content; false with a one-line reason
// naming the section and key.
bool parseMemberList(std::string_view content, MemberList& list, std::string& error);
// The same from the file; false too when it cannot be read.
bool loadMemberList(const std::string& path, MemberList& list, std::string& error);

}  // namespace zorvane::door
