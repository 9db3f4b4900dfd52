// --scores: the table as text and as JSON with nothing a terminal would act
// on, a missing table and an unreadable one.
#include <gtest/gtest.h>
#include <sys/stat.h>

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

TEST(SysopScores, AMissingTableIsTheDefaultOneAndIsNotCreated) {
    TempFolder folder;
    SysopResult r = showScoreTable(scoresIn(folder, false));
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find(" 1  Ormlecke"), std::string::npos);
    EXPECT_NE(r.err.find("does not exist yet"), std::string::npos);
    EXPECT_FALSE(zorvane::testing::exists(folder.file("ZORVANE.SCO")));
}

TEST(SysopScores, AnUnreadableTableIsAnError) {
    TempFolder folder;
    ::mkdir(folder.file("ZORVANE.SCO").c_str(), 0755);  // a directory in its place
    SysopResult r = showScoreTable(scoresIn(folder, false));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("cannot read"), std::string::npos) << r.err;
}

// --bbs: one member BBS's table of a door server, as text or JSON; a BBS
// with no score yet is an empty table, said so; a damaged file is a fault.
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
    o.bbsTag = "XY";
    SysopResult none = showScoreTable(o);
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.out, "{\"bbs\": \"XY\", \"name\": \"XY\", \"scores\": []}\n");
    EXPECT_NE(none.err.find("no score from [XY]"), std::string::npos);
    writeBytes(bbsTablesPath(folder.dir()), "damaged");
    EXPECT_EQ(showScoreTable(o).status, 1);
}

}  // namespace
}  // namespace zorvane::door
