// --bulletins, and the bulletins that follow --reset-scores and a league
// import that changed the league's table (and only such an import).
#include <gtest/gtest.h>

#include <filesystem>

#include "files/bbs_score_table.h"
#include "sysop/sysop_commands.h"
#include "tests/bulletin/bulletin_fixture.h"

namespace zorvane::door {
namespace {

using testing::readBytes;
using testing::TempFolder;
using testing::writeBytes;

TEST(SysopBulletins, WritesEveryTablesFilesIntoTheDirectoryGiven) {
    TempFolder folder;
    testing::writeScoreFile(folder.file("ZORVANE.SCO"),
                            testing::scoreTableOf(testing::hostileScores()));
    Options o;
    o.moduleDir = folder.dir();
    o.sysopValue = folder.file("web");
    SysopResult r = writeBulletinsCommand(o);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "zorvane: " + folder.file("web/") + " is not a directory; nothing was written\n");

    std::filesystem::create_directory(folder.file("web"));
    r = writeBulletinsCommand(o);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "4 bulletin files written in " + folder.file("web/") + "\n");
    for (const char* ext : {"ans", "txt", "html", "json"})
        EXPECT_NE(readBytes(folder.file("web/zorvane-scores.") + ext).find("alert(1)"),
                  std::string::npos)
            << ext;

    // With a league set up, its table too, empty until an import has run;
    // with a door server's tables, one bulletin for each member BBS.
    writeBytes(folder.file("LEAGUE.INI"), testing::leagueSettings("Fruit League", folder.dir()));
    BbsTables bbses;
    bbses.tables = {{"ABC", "Anna's <Board>", {{"Anna Berg", 120}, {"@X4Fred", 90}}},
                    {"TH2", "Tarn Hollow 2", {{"Tom", 5}}}};
    writeBytes(bbsTablesPath(folder.dir()), serialiseBbsTables(bbses));
    r = writeBulletinsCommand(o);
    EXPECT_EQ(r.out, "16 bulletin files written in " + folder.file("web/") + "\n") << r.err;
    EXPECT_NE(readBytes(folder.file("web/zorvane-league.txt")).find("Fruit League\r\n"),
              std::string::npos);
    const std::string anna = readBytes(folder.file("web/zorvane-bbs-abc.html"));
    EXPECT_NE(anna.find("<caption>Anna&#39;s &lt;Board&gt;</caption>"), std::string::npos) << anna;
    EXPECT_NE(anna.find("<th scope=\"row\">@X4Fred</th><td class=\"score\">90</td>"),
              std::string::npos);
    EXPECT_NE(
        readBytes(folder.file("web/zorvane-bbs-th2.txt")).find("Zorvane 1.1 - Tarn Hollow 2\r\n"),
        std::string::npos);
}

TEST(SysopBulletins, AResetRewritesThemAndABadSettingCostsOnlyALogLine) {
    TempFolder folder;
    testing::writeScoreFile(folder.file("ZORVANE.SCO"),
                            testing::scoreTableOf(testing::hostileScores()));
    std::filesystem::create_directory(folder.file("web"));
    writeBytes(folder.file("BULLETIN.INI"), "; where the bulletins go\nDirectory = web\n");
    Options o;
    o.moduleDir = folder.dir();
    SysopResult r = resetScoreTable(o);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string text = readBytes(folder.file("web/zorvane-scores.txt"));
    EXPECT_NE(text.find(" 1  Ormlecke"), std::string::npos) << text;
    EXPECT_EQ(text.find("alert"), std::string::npos);

    writeBytes(folder.file("BULLETIN.INI"), "Directory =\n");
    r = resetScoreTable(o);
    EXPECT_EQ(r.status, 0) << "the reset is done all the same";
    EXPECT_EQ(r.err, "zorvane: Zorvane 1.1 : " + folder.file("BULLETIN.INI") +
                         " names no Directory; the bulletins are not written\n");
    const std::string log = readBytes(folder.file("ZORVANE.LOG"));
    EXPECT_NE(log.find("names no Directory"), std::string::npos) << log;
}

TEST(SysopBulletins, OnlyALeagueImportThatChangedTheTableWritesThem) {
    TempFolder member, hub;
    for (const char* dir : {"outb", "inb"}) {
        std::filesystem::create_directory(member.file(dir));
        std::filesystem::create_directory(hub.file(dir));
    }
    writeBytes(member.file("LEAGUE.INI"),
               "League=Fruit League\nAddress=21:1/101\nBbsName=Ann's BBS\nRole=member\n"
               "Hub=21:1/100\nOutbound=" +
                   member.file("outb") + "\nSecureInbound=" + member.file("inb") + "\n");
    writeBytes(hub.file("LEAGUE.INI"),
               "League=Fruit League\nAddress=21:1/100\nBbsName=Hub BBS\nRole=hub\n"
               "Members=21:1/101\nOutbound=" +
                   hub.file("outb") + "\nSecureInbound=" + hub.file("inb") +
                   "\nMemberInboxes=" + hub.file("members") + "\n");
    std::filesystem::create_directories(hub.file("members/21-1-101-0"));
    testing::writeScoreFile(member.file("ZORVANE.SCO"), testing::scoreTableOf({{"Ann", 700}}));
    std::filesystem::create_directory(hub.file("web"));
    writeBytes(hub.file("BULLETIN.INI"), "Directory = " + hub.file("web") + "\n");

    Options atMember, atHub;
    atMember.moduleDir = member.dir();
    atHub.moduleDir = hub.dir();
    ASSERT_EQ(exportLeagueCommand(atMember).status, 0);
    for (const auto& packet :
         std::filesystem::recursive_directory_iterator(member.file("outb") + "/zorvane"))
        if (packet.path().extension() == ".zlp")
            std::filesystem::copy_file(
                packet.path(), hub.file("members/21-1-101-0/") + packet.path().filename().string());
    SysopResult r = importLeagueCommand(atHub);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(readBytes(hub.file("web/zorvane-league.txt")).find(" 1  Ann "), std::string::npos);

    // Nothing new in the inbound: the table is as it was, and so are they.
    writeBytes(hub.file("web/zorvane-league.txt"), "kept");
    r = importLeagueCommand(atHub);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readBytes(hub.file("web/zorvane-league.txt")), "kept");
}

}  // namespace
}  // namespace zorvane::door
