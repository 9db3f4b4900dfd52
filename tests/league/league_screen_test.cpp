// The league page: the table cell by cell, and an absent, empty or damaged
// league shown as such.
#include "league/league_screen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "files/file_names.h"
#include "game/machine_screen.h"
#include "league/league_table.h"
#include "tests/game/machine_fixture.h"
#include "tests/support/temp_folder.h"

namespace zorvane {
namespace {

using testing::MachineFixture;
using testing::TempFolder;
using testing::TestHost;
using testing::writeBytes;

LeagueTable sampleLeague() {
    LeagueTable t;
    t.league = "Fruit League";
    t.best = {{32767, {21, 1, 101, 0}, "Tarn Hollow BBS", "@X4FRed"},
              {900, {21, 1, 102, 0}, std::string(40, 'B'), std::string(49, 'N')},
              {-32768, {21, 1, 100, 0}, "Hub", "Lowest"}};
    return t;
}

// A member's settings, as a sysop sets a league up.
constexpr const char* kMemberSettings =
    "League = Fruit League\nAddress = 21:1/101\nBbsName = Tarn Hollow BBS\nRole = member\n"
    "Hub = 21:1/100\nOutbound = /var/spool/ftn/outb\nSecureInbound = /var/spool/ftn/inb\n";

// A module directory with league settings and a data directory with a table.
struct League {
    TempFolder module, data;
    explicit League(const LeagueTable* table) {
        writeBytes(leagueSettingsPath(module.dir()), kMemberSettings);
        if (table) writeBytes(leagueTablePath(data.dir()), serialiseLeagueTable(*table));
    }
    void setUp(TestHost& host) const {
        host.moduleDir = module.dir();
        host.setDataDirectory(data.dir());
    }
};

TEST(LeagueScreen, TheTableCellByCell) {
    LeagueTable t = sampleLeague();
    League league(&t);
    TestHost host;
    league.setUp(host);
    host.keys("\r");
    host.hostSetColour(0x08);
    showLeagueScores(host);
    const ScreenModel& s = host.screen;

    // The High Scores title, the league's name centred under it.
    EXPECT_EQ(s.at(13, 1).ch, 0xDB);
    EXPECT_EQ(s.text(7), std::string(34, ' ') + "Fruit League" + std::string(34, ' '));
    EXPECT_EQ(s.at(35, 7).attr, 0x0F);
    EXPECT_EQ(s.text(8),
              "   #  Name" + std::string(32, ' ') + "BBS" + std::string(28, ' ') + "Score  ");
    for (int x : {4, 7, 43, 74}) EXPECT_EQ(s.at(x, 8).attr, 0x0F) << x;
    for (int x : {8, 44, 78}) EXPECT_EQ(s.at(x, 8).attr, 0x07) << x;
    for (int y : {9, 22}) {
        EXPECT_EQ(s.text(y), "  " + std::string(76, '\xC4') + "  ") << y;
        EXPECT_EQ(s.at(3, y).attr, 0x08);
    }
    for (std::size_t k = 1; k <= 10; ++k) {
        int y = 10 + static_cast<int>(k);
        char expected[128];
        if (k <= t.best.size()) {
            const LeagueEntry& e = t.best[k - 1];
            std::snprintf(expected, sizeof expected, "  %2zu. %-35.35s %-29.29s %6i", k,
                          e.name.c_str(), e.bbs.c_str(), e.score);
            EXPECT_EQ(s.at(7, y).attr, 0x0F) << k;
            EXPECT_EQ(s.at(43, y).attr, 0x07) << k;
            EXPECT_EQ(s.at(78, y).attr, 0x0B) << k;
        } else {
            std::snprintf(expected, sizeof expected, "  %2zu. ", k);
        }
        EXPECT_EQ(s.text(y, 1, static_cast<int>(std::strlen(expected))), expected) << k;
        EXPECT_EQ(s.at(3, y).attr, 0x07) << k;
    }
    EXPECT_EQ(s.text(23, 28, 52), "Press [ENTER] to continue");
}

TEST(LeagueScreen, NoLeagueSettingsNoScreen) {
    TempFolder module;
    TestHost host;
    host.moduleDir = module.dir();
    showLeagueScores(host);
    EXPECT_TRUE(host.calls.empty());
}

// Only a league that is set up changes High Scores: a settings file that
// is empty or reads as no league is logged once a visit, and no page comes.
TEST(LeagueScreen, SettingsThatAreNoLeagueShowNoPage) {
    struct Case {
        const char* row;
        std::string settings;
        const char* why;
    } cases[] = {
        {"empty", "", "League must be"},
        {"a league's name alone", "League = Fruit League\n", "BbsName must be"},
        {"garbage", std::string("\x01\xFF\0binary", 9), "League must be"},
    };
    for (const auto& c : cases) {
        TempFolder module;
        writeBytes(leagueSettingsPath(module.dir()), c.settings);
        MachineFixture f;
        f.host.moduleDir = module.dir();
        f.host.keys("S\rS\r");
        ASSERT_TRUE(f.run()) << c.row;
        EXPECT_EQ(f.host.waits.size(), 2u) << c.row << ": the own table twice, no league page";
        ASSERT_EQ(f.host.logLines.size(), 1u)
            << c.row << ": " << ::testing::PrintToString(f.host.logLines);
        EXPECT_NE(f.host.logLines[0].find("LEAGUE.INI is no league"), std::string::npos)
            << f.host.logLines[0];
        EXPECT_NE(f.host.logLines[0].find(c.why), std::string::npos) << f.host.logLines[0];
    }
}

TEST(LeagueScreen, NoTableYetOrADamagedOneShowsTheLeagueEmpty) {
    for (bool damaged : {false, true}) {
        League league(nullptr);
        if (damaged) writeBytes(leagueTablePath(league.data.dir()), "ZORVANE LEAGUE TABLE 1\n");
        TestHost host;
        league.setUp(host);
        host.keys("\r");
        showLeagueScores(host);
        EXPECT_EQ(host.screen.text(11), "   1." + std::string(75, ' ')) << damaged;
        EXPECT_EQ(host.screen.text(23, 28, 52), "Press [ENTER] to continue");
        EXPECT_EQ(host.logLines.size(), damaged ? 1u : 0u);
    }
}

// High Scores: the BBS's own table, Enter, the league's, Enter, the machine.
TEST(LeagueScreen, HighScoresShowsTheLeagueAfterTheOwnTable) {
    LeagueTable t = sampleLeague();
    League league(&t);
    MachineFixture f;
    league.setUp(f.host);
    f.host.keys("S\r\r");
    ASSERT_TRUE(f.run());
    ASSERT_EQ(f.host.waits.size(), 2u);
    EXPECT_EQ(f.host.waits[0].text(11).substr(12, 13), " 1. Ormlecke ");
    EXPECT_EQ(f.host.waits[1].text(11).substr(0, 14), "   1. @X4FRed ");
    EXPECT_EQ(f.host.screen.text(19), std::string(80, '\xC4'));
}

}  // namespace
}  // namespace zorvane
