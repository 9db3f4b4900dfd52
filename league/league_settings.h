// LEAGUE.INI in the module directory: which league this system plays in
// and where the mailer's outbound and secure inbound are. ZORVANE.INI stays
// as it is; without this file there is no league.
//
//   League = Fruit League
//   Address = 21:1/101          this system
//   BbsName = Tarn Hollow BBS
//   Role = member               or hub
//   Hub = 21:1/100              members: the hub
//   Members = 21:1/101 21:1/102 the hub: every member
//   Outbound = /var/spool/ftn/outb
//   OutboundZone = 21           the zone of that folder (binkd's domain line)
//   SecureInbound = /var/spool/ftn/inb
//   MemberInboxes = /var/spool/ftn/members   the hub, optional: binkd's
//                  ibox of each member is <this>/21-1-101-0; then a packet
//                  counts only from its own member's inbox
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "league/ftn_address.h"

namespace zorvane {

inline constexpr std::size_t kMaxMembers = 100;

struct LeagueSettings {
    std::string league;
    FtnAddress address;
    std::string bbsName;
    bool hub = false;
    FtnAddress hubAddress;            // a member's hub
    std::vector<FtnAddress> members;  // the hub's members
    std::string outbound;             // binkd's outbound for OutboundZone
    int outboundZone = 0;
    std::string secureInbound;
    std::string memberInboxes;  // the hub, optional

    // The systems whose packets this one takes: the hub's members, or a
    // member's hub.
    bool sendsToUs(const FtnAddress& origin) const;
};

// A key's value in the settings file, as the door's INI reader finds it.
using SettingLookup = std::function<std::optional<std::string>(const char* key)>;

// Reads the settings; false with a one-line reason for the sysop.
bool parseLeagueSettings(const SettingLookup& value, LeagueSettings& settings, std::string& error);

// LEAGUE.INI at path, read as a shared file (no link, no FIFO, 64 KiB at
// most) and parsed: false with the reason, and *missing set when there is
// no such file, which means no league is set up.
bool readLeagueSettings(const std::string& path, LeagueSettings& settings, std::string& error,
                        bool* missing = nullptr);

}  // namespace zorvane
