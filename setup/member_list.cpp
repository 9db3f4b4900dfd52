// Reading MEMBERS.INI. Everything is checked before a caller is let in: a
// list with one wrong line admits nobody rather than the wrong member.
#include "setup/member_list.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "files/ini_reader.h"

namespace zorvane::door {

namespace {

std::string_view trimmed(std::string_view text) {
    const std::size_t start = text.find_first_not_of(" \t\r");
    if (start == std::string_view::npos) return {};
    return text.substr(start, text.find_last_not_of(" \t\r") - start + 1);
}

bool sameWord(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool isTag(std::string_view tag) {
    return !tag.empty() && tag.size() <= kMaxTagLength &&
           std::all_of(tag.begin(), tag.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// A crypt(3) hash as libcrypt writes one: "$id$...", printable, no blanks.
bool isHash(std::string_view hash) {
    return hash.size() >= 4 && hash.size() <= 512 && hash[0] == '$' &&
           std::all_of(hash.begin(), hash.end(), [](char c) { return c > 0x20 && c < 0x7F; });
}

bool readAddresses(std::string_view list, MemberBbs& member, std::string& error) {
    while (!list.empty()) {
        const std::size_t start = list.find_first_not_of(" \t,");
        if (start == std::string_view::npos) break;
        list.remove_prefix(start);
        const std::string_view word = list.substr(0, list.find_first_of(" \t,"));
        list.remove_prefix(word.size());
        std::optional<AddressRange> range = parseAddressRange(word);
        if (!range) {
            error = "[" + member.tag + "] Addresses: \"" + std::string(word) +
                    "\" is not an address such as 192.0.2.7 or 198.51.100.0/24";
            return false;
        }
        member.addresses.push_back(*range);
    }
    return true;
}

bool setKey(MemberBbs& member, std::string_view key, std::string_view value, std::string& error) {
    const std::string where = "[" + member.tag + "] " + std::string(key);
    if (sameWord(key, "Name")) {
        const bool printable = std::all_of(value.begin(), value.end(), [](char c) {
            return static_cast<unsigned char>(c) >= 0x20 && c != 0x7F;
        });
        if (value.empty() || value.size() > kMaxBbsNameLength || !printable) {
            error = where + " must be a name of 1 to 40 characters";
            return false;
        }
        member.name = std::string(value);
    } else if (sameWord(key, "Secret")) {
        if (!isHash(value)) {
            // A plain secret here would sit in clear beside every backup.
            error = where + " must be the hash that zorvane --member-secret prints";
            return false;
        }
        member.secretHash = std::string(value);
    } else if (sameWord(key, "Addresses")) {
        return readAddresses(value, member, error);
    } else if (sameWord(key, "DashIsSpace")) {
        if (!sameWord(value, "yes") && !sameWord(value, "no")) {
            error = where + " must be yes or no";
            return false;
        }
        member.dashIsSpace = sameWord(value, "yes");
    } else {
        error = where + " is no setting of a member";
        return false;
    }
    return true;
}

bool finishMember(const MemberBbs& member, std::string& error) {
    if (member.name.empty()) {
        error = "[" + member.tag + "] has no Name";
        return false;
    }
    if (member.secretHash.empty() && member.addresses.empty()) {
        // Neither would let anyone in under this tag.
        error = "[" + member.tag + "] has neither a Secret nor Addresses";
        return false;
    }
    return true;
}

}  // namespace

bool AddressRange::contains(const in6_addr& peer) const {
    int bits = prefix;
    for (int i = 0; i < 16 && bits > 0; ++i, bits -= 8) {
        const auto mask = static_cast<uint8_t>(bits >= 8 ? 0xFF : 0xFF << (8 - bits));
        if ((peer.s6_addr[i] & mask) != (address.s6_addr[i] & mask)) return false;
    }
    return true;
}

const MemberBbs* MemberList::find(std::string_view tag) const {
    for (const MemberBbs& member : members)
        if (sameWord(member.tag, tag)) return &member;
    return nullptr;
}

std::optional<AddressRange> parseAddressRange(std::string_view text) {
    const std::size_t slash = text.find('/');
    const std::string host(text.substr(0, slash));
    AddressRange range;
    int maxPrefix = 128;
    in_addr v4{};
    if (::inet_pton(AF_INET, host.c_str(), &v4) == 1) {
        range.address.s6_addr[10] = range.address.s6_addr[11] = 0xFF;
        std::memcpy(&range.address.s6_addr[12], &v4, 4);
        maxPrefix = 32;
    } else if (::inet_pton(AF_INET6, host.c_str(), &range.address) != 1) {
        return std::nullopt;
    }
    int prefix = maxPrefix;
    if (slash != std::string_view::npos) {
        const std::string_view bits = text.substr(slash + 1);
        if (bits.empty() || bits.size() > 3 || !std::all_of(bits.begin(), bits.end(), [](char c) {
                return std::isdigit(static_cast<unsigned char>(c));
            }))
            return std::nullopt;
        prefix = std::stoi(std::string(bits));
        if (prefix > maxPrefix) return std::nullopt;
    }
    range.prefix = prefix + (128 - maxPrefix);
    return range;
}

std::optional<in6_addr> peerAddress(const sockaddr_storage& peer) {
    if (peer.ss_family == AF_INET6) return reinterpret_cast<const sockaddr_in6&>(peer).sin6_addr;
    if (peer.ss_family != AF_INET) return std::nullopt;
    in6_addr mapped{};
    mapped.s6_addr[10] = mapped.s6_addr[11] = 0xFF;
    std::memcpy(&mapped.s6_addr[12], &reinterpret_cast<const sockaddr_in&>(peer).sin_addr, 4);
    return mapped;
}

std::string addressText(const in6_addr& address) {
    char text[INET6_ADDRSTRLEN] = {};
    if (IN6_IS_ADDR_V4MAPPED(&address))
        ::inet_ntop(AF_INET, &address.s6_addr[12], text, sizeof text);
    else
        ::inet_ntop(AF_INET6, &address, text, sizeof text);
    return text;
}

bool parseMemberList(std::string_view content, MemberList& list, std::string& error) {
    if (startsWithByteOrderMark(content)) content.remove_prefix(kByteOrderMark.size());
    MemberList out;
    MemberBbs* member = nullptr;
    int lineNumber = 0;
    while (!content.empty()) {
        const std::size_t end = content.find('\n');
        const std::string_view line = trimmed(content.substr(0, end));
        content.remove_prefix(end == std::string_view::npos ? content.size() : end + 1);
        ++lineNumber;
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line.front() == '[') {
            if (member != nullptr && !finishMember(*member, error)) return false;
            const std::string_view tag =
                line.back() == ']' ? line.substr(1, line.size() - 2) : std::string_view{};
            if (!isTag(tag)) {
                error = "line " + std::to_string(lineNumber) +
                        ": a member's tag is 1 to 8 letters and digits in brackets, as [ABC]";
                return false;
            }
            if (out.find(tag) != nullptr || out.members.size() >= kMaxMemberBbses) {
                error = "[" + upper(tag) + "] is named twice, or past the 256th member";
                return false;
            }
            member = &out.members.emplace_back();
            member->tag = upper(tag);
            continue;
        }
        const std::size_t equals = line.find('=');
        if (member == nullptr || equals == std::string_view::npos) {
            error = "line " + std::to_string(lineNumber) +
                    ": expected [TAG] or Key = Value inside a member's section";
            return false;
        }
        if (!setKey(*member, trimmed(line.substr(0, equals)), trimmed(line.substr(equals + 1)),
                    error))
            return false;
    }
    if (member != nullptr && !finishMember(*member, error)) return false;
    if (out.members.empty()) {
        error = "it names no member BBS";
        return false;
    }
    list = std::move(out);
    return true;
}

bool loadMemberList(const std::string& path, MemberList& list, std::string& error) {
    std::optional<std::string> content = readIniFile(path);
    if (!content) {
        error = "cannot read " + path + " (a door server needs its list of member BBSes)";
        return false;
    }
    if (!parseMemberList(*content, list, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

}  // namespace zorvane::door
