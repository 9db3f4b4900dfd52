// LEAGUE.INI: a member's and a hub's settings, and each wrong one named.
#include "league/league_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/ini_reader.h"

namespace zorvane {
namespace {

const std::string kMember =
    "; A member of the Fruit League\n"
    "[League]\r\n"
    "League = Fruit League\n"
    "Address = 21:1/101\n"
    "BbsName = Tarn Hollow BBS\n"
    "Role = member\n"
    "Hub = 21:1/100\n"
    "Outbound = /var/spool/ftn/outb/\n"
    "SecureInbound = /var/spool/ftn/inb\n";

const std::string kHub =
    "League=Fruit League\nAddress=21:1/100\nBbsName=Hub\nRole=hub\n"
    "Members=21:1/101, 21:1/102 2:5020/999.1\nOutbound=/o\nOutboundZone=2\nSecureInbound=/i\n"
    "MemberInboxes=/var/spool/ftn/members/\n";

bool parse(const std::string& text, LeagueSettings& s, std::string& error) {
    return parseLeagueSettings([&](const char* key) { return findIniValue(text, key); }, s, error);
}

std::string with(std::string text, const std::string& line, const std::string& replacement) {
    std::size_t at = text.find(line);
    EXPECT_NE(at, std::string::npos) << line;
    return text.replace(at, line.size(), replacement);
}

TEST(LeagueSettings, AMemberAndAHub) {
    LeagueSettings s;
    std::string error;
    ASSERT_TRUE(parse(kMember, s, error)) << error;
    EXPECT_EQ(s.league, "Fruit League");
    EXPECT_EQ(s.address, (FtnAddress{21, 1, 101, 0}));
    EXPECT_FALSE(s.hub);
    EXPECT_EQ(s.hubAddress, (FtnAddress{21, 1, 100, 0}));
    EXPECT_EQ(s.outbound, "/var/spool/ftn/outb");
    EXPECT_EQ(s.outboundZone, 21);
    EXPECT_TRUE(s.sendsToUs({21, 1, 100, 0}));
    EXPECT_FALSE(s.sendsToUs({21, 1, 102, 0}));

    ASSERT_TRUE(parse(kHub, s, error)) << error;
    EXPECT_TRUE(s.hub);
    EXPECT_EQ(s.members,
              (std::vector<FtnAddress>{{21, 1, 101, 0}, {21, 1, 102, 0}, {2, 5020, 999, 1}}));
    EXPECT_EQ(s.outboundZone, 2);
    EXPECT_EQ(s.memberInboxes, "/var/spool/ftn/members");
    EXPECT_TRUE(s.sendsToUs({2, 5020, 999, 1}));
    EXPECT_FALSE(s.sendsToUs({21, 1, 100, 0}));
}

TEST(LeagueSettings, EachWrongSettingIsNamed) {
    struct Case {
        std::string text;
        const char* error;
    };
    std::vector<Case> cases{
        {with(kMember, "League = Fruit League", "League ="), "League must"},
        {with(kMember, "League = Fruit League", "League = " + std::string(41, 'L')), "League must"},
        {with(kMember, "BbsName = Tarn Hollow BBS", "BbsName = Tarn\tHollow"), "BbsName must"},
        {with(kMember, "Address = 21:1/101", "Address = 21/101"), "Address must"},
        {with(kMember, "Role = member", "Role = Member"), "Role must"},
        {with(kMember, "Hub = 21:1/100", "Hub = 21:1/101"), "Hub is this system's"},
        {with(kMember, "Hub = 21:1/100", ""), "Hub must"},
        {with(kMember, "Outbound = /var/spool/ftn/outb/", "Outbound = outb"), "Outbound must"},
        {with(kMember, "SecureInbound = /var/spool/ftn/inb", ""), "SecureInbound must"},
        {kMember + "Password = secret\n", "a password belongs in binkd's configuration"},
        {with(kHub, "Members=21:1/101, 21:1/102 2:5020/999.1", "Members="), "Members must"},
        {with(kHub, "Members=21:1/101, 21:1/102 2:5020/999.1", "Members=21:1/101 21:1/101"),
         "Members: 21:1/101 is the hub itself or named twice"},
        {with(kHub, "Members=21:1/101, 21:1/102 2:5020/999.1", "Members=21:1/100"),
         "Members: 21:1/100 is the hub itself"},
        {with(kHub, "Members=21:1/101, 21:1/102 2:5020/999.1", "Members=21:1/101 bbs.example"),
         "Members: \"bbs.example\""},
        {with(kHub, "OutboundZone=2", "OutboundZone=0x15"), "OutboundZone must"},
        {kMember + "MemberInboxes = /var/spool/ftn/members\n", "MemberInboxes is for the hub"},
        {with(kHub, "MemberInboxes=/var/spool/ftn/members/", "MemberInboxes=members"),
         "MemberInboxes must"},
        // One secure inbound does not say whose session brought a packet.
        {with(kHub, "MemberInboxes=/var/spool/ftn/members/", ""),
         "MemberInboxes must be set on the hub"},
    };
    for (const Case& c : cases) {
        LeagueSettings s;
        std::string error;
        EXPECT_FALSE(parse(c.text, s, error)) << c.error;
        EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error);
    }
}

}  // namespace
}  // namespace zorvane
