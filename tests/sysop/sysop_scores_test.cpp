// --scores: the table as text and as JSON with nothing a terminal would act
// on, a missing table and an unreadable one.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "files/bbs_score_table.h"
#include "files/score_table.h"
#include "sysop/sysop_commands.h"
#include "tests/support/temp_folder.h"

namespace zorvane::door {
namespace {

using zorvane::testing::TempFolder;
using zorvane::testing::writeBytes;

Options scoresIn(const TempFolder& folder, bool json) {
    Options o;
    o.moduleDir = folder.dir();
    o.json = json;
    return o;
}

void storeTable(const TempFolder& folder) {
    ScoreTable table = defaultScoreTable();
    placeScore(table, "Ann \"Quote\" Example", 700);
    // A terminal reset planted in a name, and a CP437 letter.
    placeScore(table,
               "Evil\x1b"
               "c\x81"
               "ber",
               350);
    ScoreFileBytes image = serialiseScoreTable(table);
    writeBytes(folder.file("ZORVANE.SCO"), std::string(image.begin(), image.end()));
}

TEST(SysopScores, TextShowsPlacesNamesAndScoresWithoutControlBytes) {
    TempFolder folder;
    storeTable(folder);
    SysopResult r = showScoreTable(scoresIn(folder, false));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')),
              " 1  Ann \"Quote\" Example" + std::string(30, ' ') + "    700");
    EXPECT_NE(r.out.find(" 2  Evil?c\xC3\xBC"
                         "ber"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("10  Ormlecke"), std::string::npos);
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
}

TEST(SysopScores, JsonEscapesQuotesAndControlBytes) {
    TempFolder folder;
    storeTable(folder);
    SysopResult r = showScoreTable(scoresIn(folder, true));
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(
        r.out.find("{\"place\": 1, \"name\": \"Ann \\\"Quote\\\" Example\", \"score\": 700},"),
        std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\"Evil\\u001bc\xC3\xBC"
                         "ber\""),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("{\"place\": 10, \"name\": \"Ormlecke\", \"score\": 0}\n]\n"),
              std::string::npos);
}

// A caller's High Scores shows the default table before the first score,
// so --scores does too; the file is left for the first visit to make.
TEST(SysopScores, AMissingTableIsTheDefaultOneAndIsNotCreated) {
    TempFolder folder;
    SysopResult r = showScoreTable(scoresIn(folder, false));
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find(" 1  Ormlecke"), std::string::npos);
    EXPECT_NE(r.err.find("does not exist yet"), std::string::npos);
    EXPECT_FALSE(zorvane::testing::exists(folder.file("ZORVANE.SCO")));
}

// A mistyped -m or -d is no BBS without scores: no table is shown, in any
// form, and nothing is made there.
TEST(SysopScores, AMissingDirectoryIsAnError) {
    TempFolder folder;
    const std::string gone = folder.file("gone") + "/";
    for (const char* tag : {"", "ABC"})
        for (bool json : {false, true}) {
            Options o;
            o.moduleDir = gone;
            o.json = json;
            o.bbsTag = tag;
            SysopResult r = showScoreTable(o);
            EXPECT_EQ(r.status, 1) << tag << json;
            EXPECT_EQ(r.out, "") << tag << json;
            EXPECT_EQ(r.err, "zorvane: the data directory " + gone + " does not exist\n");
            o.moduleDir = folder.dir();
            o.dataDir = gone;
            EXPECT_EQ(showScoreTable(o).err, r.err) << "-d names it";
        }
    EXPECT_TRUE(std::filesystem::is_empty(folder.dir()));
}

TEST(SysopScores, AnUnreadableTableIsAnError) {
    TempFolder folder;
    ::mkdir(folder.file("ZORVANE.SCO").c_str(), 0755);  // a directory in its place
    SysopResult r = showScoreTable(scoresIn(folder, false));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("cannot read"), std::string::npos) << r.err;
}

// --bbs: one member BBS's table of a door server, as text or JSON; a member
// with no score yet is an empty table, said so; a tag that is no member and
// has no scores, and a damaged file, are faults.
TEST(SysopScores, AMemberBbsTable) {
    TempFolder folder;
    writeBytes(bbsTablesPath(folder.dir()),
               "Zorvane BBS tables\nBbs: ABC Anna's \"Board\"\nEntry: ABC 120 Anna \x81\n");
    Options o = scoresIn(folder, false);
    o.bbsTag = "abc";
    SysopResult text = showScoreTable(o);
    EXPECT_EQ(text.out,
              "Anna's \"Board\" [ABC]\n 1  Anna \xC3\xBC" + std::string(43, ' ') + "    120\n");
    o.json = true;
    EXPECT_EQ(showScoreTable(o).out,
              "{\"bbs\": \"ABC\", \"name\": \"Anna's \\\"Board\\\"\", \"scores\": [\n"
              "  {\"place\": 1, \"name\": \"Anna \xC3\xBC\", \"score\": 120}\n]}\n");
    o.bbsTag = "xy";
    SysopResult stranger = showScoreTable(o);
    EXPECT_EQ(stranger.status, 1);
    EXPECT_EQ(stranger.out, "");
    EXPECT_EQ(stranger.err, "zorvane: no BBS tagged [XY] has scores in " +
                                bbsTablesPath(folder.dir()) + ", and " +
                                folder.file("MEMBERS.INI") + " names no such member\n");
    writeBytes(folder.file("MEMBERS.INI"), "[XY]\nName = Xavier's\nAddresses = 192.0.2.7\n");
    SysopResult none = showScoreTable(o);
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.out, "{\"bbs\": \"XY\", \"name\": \"Xavier's\", \"scores\": []}\n");
    EXPECT_EQ(none.err, "zorvane: no score from [XY] in " + bbsTablesPath(folder.dir()) + " yet\n");
    writeBytes(bbsTablesPath(folder.dir()), "damaged");
    EXPECT_EQ(showScoreTable(o).status, 1);
}

}  // namespace
}  // namespace zorvane::door
