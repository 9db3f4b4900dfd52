// The league commands from the command line: no league, a wrong setting, a
// run's log lines, and the league table as text and JSON.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <optional>

#include "files/file_names.h"
#include "league/league_packet.h"
#include "league/league_table.h"
#include "sysop/sysop_commands.h"
#include "tests/support/temp_folder.h"

namespace zorvane::door {
namespace {

using zorvane::testing::readBytes;
using zorvane::testing::TempFolder;
using zorvane::testing::writeBytes;

TEST(SysopLeague, WithoutALeagueFileBothCommandsSaySoAndWriteNothing) {
    TempFolder folder;
    Options o;
    o.moduleDir = folder.dir();
    for (auto command : {exportLeagueCommand, importLeagueCommand}) {
        SysopResult r = command(o);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "zorvane: no league is set up: " + folder.file("LEAGUE.INI") +
                             " does not exist; write the league's settings there (see \"A "
                             "league across BBSes\" in the README, "
                             "/usr/share/doc/zorvane/README.md)\n");
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder.dir()));
}

TEST(SysopLeague, AWrongSettingIsNamed) {
    TempFolder folder;
    Options o;
    o.moduleDir = folder.dir();
    writeBytes(folder.file("LEAGUE.INI"), "League = Fruit League\nBbsName = B\nRole = hub\n");
    SysopResult r = importLeagueCommand(o);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "zorvane: " + folder.file("LEAGUE.INI") +
                         ": Address must be an address such as 21:1/100\n");
}

TEST(SysopLeague, ARunLogsEachPacketLine) {
    TempFolder folder;
    std::filesystem::create_directory(folder.file("outb"));
    std::filesystem::create_directory(folder.file("inb"));
    writeBytes(folder.file("LEAGUE.INI"),
               "League=Fruit League\nAddress=21:1/101\nBbsName=Ann's BBS\nRole=member\n"
               "Hub=21:1/100\nOutbound=" +
                   folder.file("outb") + "\nSecureInbound=" + folder.file("inb") + "\n");
    writeBytes(folder.file("inb/x.zlp"), "junk");
    Options o;
    o.moduleDir = folder.dir();
    SysopResult r = importLeagueCommand(o);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "league packet x.zlp refused (not a league packet); moved to " +
                         folder.file("inb") + "/bad/x.zlp\n");
    std::string log = readBytes(folder.file("ZORVANE.LOG"));
    EXPECT_NE(log.find(" node 0  Zorvane 1.1 : league packet x.zlp refused"), std::string::npos)
        << log;
    // Numbered by the clock: a table lost or restored numbers on above it.
    const auto before = static_cast<uint32_t>(std::time(nullptr));
    r = exportLeagueCommand(o);
    EXPECT_EQ(r.status, 0) << r.err;
    LeagueTable t;
    ASSERT_EQ(loadLeagueTable(leagueTablePath(folder.dir()), t), 0);
    EXPECT_GE(t.exported, before);
    EXPECT_LE(t.exported, static_cast<uint32_t>(std::time(nullptr)));
    EXPECT_EQ(r.out, "league packet " + packetFileName({21, 1, 101, 0}, t.exported) +
                         " (0 own scores) queued for 21:1/100\n");
}

// An outbound it cannot write into (here: a file where the folder should
// be): the export fails once in the log, and no sequence number is used.
TEST(SysopLeague, AFailedExportUsesNoSequenceAndIsLoggedOnce) {
    TempFolder folder;
    std::filesystem::create_directory(folder.file("inb"));
    writeBytes(folder.file("outb"), "not a folder");
    writeBytes(folder.file("LEAGUE.INI"),
               "League=Fruit League\nAddress=21:1/101\nBbsName=Ann's BBS\nRole=member\n"
               "Hub=21:1/100\nOutbound=" +
                   folder.file("outb") + "\nSecureInbound=" + folder.file("inb") + "\n");
    Options o;
    o.moduleDir = folder.dir();
    SysopResult r = exportLeagueCommand(o);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("league packet for 21:1/100 not queued: cannot write "), std::string::npos)
        << r.err;
    std::string log = readBytes(folder.file("ZORVANE.LOG"));
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find(" is not used"), std::string::npos) << log;
    LeagueTable t;
    if (loadLeagueTable(leagueTablePath(folder.dir()), t) == 0) {
        EXPECT_EQ(t.exported, 0u);
    }
    EXPECT_EQ(showLeagueTable(o).out.find("last packet sent"), std::string::npos);

    SysopResult i = importLeagueCommand(o);
    EXPECT_EQ(i.status, 0) << i.err;
    EXPECT_EQ(i.out, "nothing to import\n");
}

// Before the first exchange: a league that is set up is shown empty, in
// text and in JSON; without one, or with a wrong one, the view says what
// the league commands would say, and fails as they would.
TEST(SysopLeague, TheLeagueViewBeforeAnyTable) {
    const std::string member =
        "League=Fruit League\nAddress=21:1/101\nBbsName=B\nRole=member\nHub=21:1/100\n"
        "Outbound=/tmp/outb\nSecureInbound=/tmp/inb\n";
    const struct {
        const char* what;
        std::optional<std::string> settings;  // LEAGUE.INI; none: no file
        bool json;
        int status;
        const char* out;
        const char* err;  // after "zorvane: "
    } cases[] = {
        {"no league", std::nullopt, false, 1, "", "no league is set up: "},
        {"no league, JSON", std::nullopt, true, 1, "", "no league is set up: "},
        {"a wrong setting", "League = Fruit League\n", true, 1, "", "/LEAGUE.INI: "},
        {"set up", member, false, 0, "Fruit League\n", "/ZORVANE.LEA does not exist yet"},
        {"set up, JSON", member, true, 0,
         "{\n  \"league\": \"Fruit League\",\n  \"exported\": 0,\n  \"places\": [],\n"
         "  \"accepted\": []\n}\n",
         "/ZORVANE.LEA does not exist yet"},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        if (c.settings) writeBytes(folder.file("LEAGUE.INI"), *c.settings);
        Options o;
        o.moduleDir = folder.dir();
        o.json = c.json;
        SysopResult r = showLeagueTable(o);
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(r.out, c.out) << c.what;
        EXPECT_EQ(r.err.rfind("zorvane: ", 0), 0u) << c.what << ": " << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << c.what << ": " << r.err;
        EXPECT_FALSE(zorvane::testing::exists(leagueTablePath(folder.dir()))) << c.what;
    }
    Options gone;
    gone.dataDir = "/nonexistent/zorvane/";
    EXPECT_EQ(showLeagueTable(gone).err,
              "zorvane: the data directory /nonexistent/zorvane/ does not exist\n");
    EXPECT_EQ(showLeagueTable(gone).status, 1);
}

TEST(SysopLeague, TheLeagueTableAsTextAndJson) {
    TempFolder folder;
    Options o;
    o.moduleDir = folder.dir();
    SysopResult r;

    LeagueTable t;
    t.league = "Fruit League";
    t.exported = 3;
    t.best = {{1250, {21, 1, 101, 0}, "Tarn \"Hollow\"", "Ann \x81"},
              {-5, {21, 1, 102, 0}, "B", "Bo"}};
    t.accepted = {{{21, 1, 100, 0}, 9}};
    writeBytes(leagueTablePath(folder.dir()), serialiseLeagueTable(t));
    r = showLeagueTable(o);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "Fruit League\n"
              " 1  Ann \xC3\xBC" +
                  std::string(30, ' ') + " Tarn \"Hollow\"" + std::string(17, ' ') +
                  "   1250\n"
                  " 2  Bo" +
                  std::string(33, ' ') + " B" + std::string(29, ' ') +
                  "     -5\n"
                  "last packet taken from 21:1/100: sequence 9\n"
                  "last packet sent: sequence 3\n");
    o.json = true;
    r = showLeagueTable(o);
    EXPECT_EQ(r.out,
              "{\n  \"league\": \"Fruit League\",\n  \"exported\": 3,\n  \"places\": [\n"
              "    {\"place\": 1, \"name\": \"Ann \xC3\xBC\", \"bbs\": \"Tarn \\\"Hollow\\\"\", "
              "\"origin\": \"21:1/101\", \"score\": 1250},\n"
              "    {\"place\": 2, \"name\": \"Bo\", \"bbs\": \"B\", \"origin\": \"21:1/102\", "
              "\"score\": -5}\n  ],\n  \"accepted\": [\n"
              "    {\"origin\": \"21:1/100\", \"sequence\": 9}\n  ]\n}\n");

    writeBytes(leagueTablePath(folder.dir()), "garbage");
    r = showLeagueTable(o);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("not a whole league table"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace zorvane::door
