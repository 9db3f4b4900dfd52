// Reading LEAGUE.INI. Everything is checked before a command touches a
// file, so a wrong setting stops with its name rather than half a run.
#include "league/league_settings.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "files/ini_reader.h"
#include "host/safe_open.h"
#include "league/league_text.h"

namespace zorvane {

namespace {

std::optional<FtnAddress> addressValue(const SettingLookup& value, const char* key,
                                       std::string& error) {
    std::optional<std::string> text = value(key);
    std::optional<FtnAddress> address = text ? parseFtnAddress(*text) : std::nullopt;
    if (!address) error = std::string(key) + " must be an address such as 21:1/100";
    return address;
}

bool absoluteFolder(const SettingLookup& value, const char* key, std::string& out,
                    std::string& error) {
    std::optional<std::string> text = value(key);
    if (!text || text->empty() || text->front() != '/') {
        error = std::string(key) + " must be an absolute folder";
        return false;
    }
    out = *text;
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return true;
}

bool readMembers(const SettingLookup& value, LeagueSettings& s, std::string& error) {
    std::string list = value("Members").value_or("");
    std::replace(list.begin(), list.end(), ',', ' ');
    std::string_view rest = list;
    while (!rest.empty()) {
        std::size_t start = rest.find_first_not_of(" \t");
        if (start == std::string_view::npos) break;
        rest.remove_prefix(start);
        std::string_view word = rest.substr(0, rest.find_first_of(" \t"));
        rest.remove_prefix(word.size());
        std::optional<FtnAddress> member = parseFtnAddress(word);
        if (!member) {
            error = "Members: \"" + std::string(word) + "\" is not an address such as 21:1/101";
            return false;
        }
        if (*member == s.address || std::count(s.members.begin(), s.members.end(), *member)) {
            error = "Members: " + std::string(word) + " is the hub itself or named twice";
            return false;
        }
        s.members.push_back(*member);
    }
    if (s.members.empty() || s.members.size() > kMaxMembers) {
        error = "Members must name 1 to 100 member addresses";
        return false;
    }
    return true;
}

}  // namespace

bool LeagueSettings::sendsToUs(const FtnAddress& origin) const {
    if (!hub) return origin == hubAddress;
    return std::find(members.begin(), members.end(), origin) != members.end();
}

bool parseLeagueSettings(const SettingLookup& value, LeagueSettings& settings, std::string& error) {
    // The session password is what lets a packet into the secure inbound;
    // it lives in the mailer's configuration only, never here or in a log.
    if (value("Password")) {
        error = "a password belongs in binkd's configuration, not in the league settings";
        return false;
    }
    LeagueSettings s;
    s.league = value("League").value_or("");
    if (!isLeagueText(s.league, kMaxLeagueNameLength)) {
        error = "League must be a name of 1 to 40 characters";
        return false;
    }
    s.bbsName = value("BbsName").value_or("");
    if (!isLeagueText(s.bbsName, kMaxBbsNameLength)) {
        error = "BbsName must be a name of 1 to 40 characters";
        return false;
    }
    std::optional<FtnAddress> address = addressValue(value, "Address", error);
    if (!address) return false;
    s.address = *address;
    std::string role = value("Role").value_or("");
    if (role != "hub" && role != "member") {
        error = "Role must be hub or member";
        return false;
    }
    s.hub = role == "hub";
    if (s.hub) {
        if (!readMembers(value, s, error)) return false;
    } else {
        std::optional<FtnAddress> hubAddress = addressValue(value, "Hub", error);
        if (!hubAddress) return false;
        if (*hubAddress == s.address) {
            error = "Hub is this system's own address";
            return false;
        }
        s.hubAddress = *hubAddress;
    }
    if (!absoluteFolder(value, "Outbound", s.outbound, error) ||
        !absoluteFolder(value, "SecureInbound", s.secureInbound, error))
        return false;
    // One secure inbound does not say which member's session brought a
    // file: a hub takes a member's packets only from that member's inbox.
    if (s.hub && !value("MemberInboxes")) {
        error =
            "MemberInboxes must be set on the hub: each member's packets are taken from its "
            "own inbox only";
        return false;
    }
    if (value("MemberInboxes")) {
        if (!s.hub) {
            error = "MemberInboxes is for the hub";
            return false;
        }
        if (!absoluteFolder(value, "MemberInboxes", s.memberInboxes, error)) return false;
    }
    s.outboundZone = s.address.zone;
    if (std::optional<std::string> zone = value("OutboundZone")) {
        std::optional<FtnAddress> probe = parseFtnAddress(*zone + ":0/0");
        if (!probe) {
            error = "OutboundZone must be a zone number";
            return false;
        }
        s.outboundZone = probe->zone;
    }
    settings = std::move(s);
    return true;
}

bool readLeagueSettings(const std::string& path, LeagueSettings& settings, std::string& error,
                        bool* missing) {
    constexpr std::size_t kMaxSettingsSize = 64 * 1024;
    std::vector<uint8_t> bytes;
    const int result = readWholeFile(path, bytes, kMaxSettingsSize);
    if (missing != nullptr) *missing = result == ENOENT || result == ENOTDIR;
    if (result != 0) {
        error = sharedFileError(result);
        return false;
    }
    const std::string content(bytes.begin(), bytes.end());
    return parseLeagueSettings([&content](const char* key) { return findIniValue(content, key); },
                               settings, error);
}

}  // namespace zorvane
