// The own BBS's score table beside the overall one: read and written back
// as it was, damaged or planted files refused, both entered under one lock,
// and its screen.
#include "files/bbs_score_table.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "files/bbs_score_screen.h"
#include "files/high_scores.h"
#include "files/score_table.h"
#include "tests/game/machine_fixture.h"
#include "tests/support/temp_folder.h"

namespace zorvane {
namespace {

using testing::readBytes;
using testing::TempFolder;
using testing::TestHost;
using testing::writeBytes;

const std::string kSample =
    "Zorvane BBS tables\n"
    "Bbs: ABC Anna's Board\n"
    "Entry: ABC 120 Anna Berg\n"
    "Entry: ABC 120 @X4FRed\n"
    "Entry: ABC -5 Low\n"
    "Bbs: X1 Tarn Hollow\n";

TEST(BbsScoreTable, AFileReadsAndWritesBackAsItWas) {
    BbsTables tables;
    ASSERT_TRUE(parseBbsTables(kSample, tables));
    ASSERT_EQ(tables.tables.size(), 2u);
    EXPECT_EQ(tables.find("abc")->name, "Anna's Board");
    EXPECT_EQ(tables.find("ABC")->best[1], (BbsEntry{"@X4FRed", 120}));
    EXPECT_TRUE(tables.find("X1")->best.empty());
    EXPECT_EQ(serialiseBbsTables(tables), kSample);
}

TEST(BbsScoreTable, ADamagedOrPlantedFileIsNoTable) {
    const std::string eleven = [] {
        std::string s = "Zorvane BBS tables\nBbs: A A\n";
        for (int i = 0; i < 11; ++i) s += "Entry: A 1 n\n";
        return s;
    }();
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"no header", "Bbs: ABC A\n"},
        {"cut off", kSample.substr(0, kSample.size() - 3)},
        {"an entry before its Bbs line", "Zorvane BBS tables\nEntry: ABC 1 n\n"},
        {"an entry of another BBS", "Zorvane BBS tables\nBbs: A A\nEntry: B 1 n\n"},
        {"out of order", "Zorvane BBS tables\nBbs: A A\nEntry: A 1 n\nEntry: A 2 m\n"},
        {"a score past 16 bits", "Zorvane BBS tables\nBbs: A A\nEntry: A 32768 n\n"},
        {"a control byte in a name", "Zorvane BBS tables\nBbs: A A\nEntry: A 1 \x1b[2J\n"},
        {"a lower-case tag", "Zorvane BBS tables\nBbs: abc A\n"},
        {"a BBS twice", "Zorvane BBS tables\nBbs: A A\nBbs: A B\n"},
        {"eleven entries", eleven},
        {"an unknown line", "Zorvane BBS tables\nHello\n"},
    };
    for (const auto& [name, content] : cases) {
        BbsTables tables;
        EXPECT_FALSE(parseBbsTables(content, tables)) << name;
    }
}

TEST(BbsScoreTable, PlacesAsTheOverallTableDoes) {
    BbsTable table;
    for (int16_t s : {50, 40, 30, 20, 10, 9, 8, 7, 6, 5}) placeBbsScore(table, "n", s);
    EXPECT_EQ(placeBbsScore(table, "tie", 40), 1u);  // ties go above
    EXPECT_EQ(table.best.size(), 10u);
    EXPECT_EQ(table.best.back().score, 6);  // the tenth fell off
    EXPECT_EQ(placeBbsScore(table, "low", 1), kBbsTablePlaces);
    EXPECT_EQ(placeBbsScore(table, std::string(60, 'x') + "\x1b", 99), 0u);
    EXPECT_EQ(table.best[0].name, std::string(49, 'x'));
}

// A door server's caller: the overall table exactly as ever, and the BBS's
// own; an ordinary visit leaves no BBS file at all.
TEST(BbsScoreTable, RecordScoreEntersBothTablesUnderOneLock) {
    TempFolder data;
    TestHost host;
    host.setDataDirectory(data.dir());
    host.setUser("Anna Berg");
    host.keys("\r\r\r");
    recordScore(host, MachineConfig{}, 70);
    const std::string overall = readBytes(data.file("ZORVANE.SCO"));
    EXPECT_FALSE(testing::exists(bbsTablesPath(data.dir())));

    TempFolder server;
    TestHost member;
    member.setDataDirectory(server.dir());
    member.setUser("Anna Berg");
    member.bbsTag = "ABC";
    member.bbsName = "Anna's Board";
    member.keys("\r\r\r");
    recordScore(member, MachineConfig{}, 70);
    EXPECT_EQ(readBytes(server.file("ZORVANE.SCO")), overall);
    EXPECT_EQ(readBytes(bbsTablesPath(server.dir())),
              "Zorvane BBS tables\nBbs: ABC Anna's Board\nEntry: ABC 70 Anna Berg\n");
    // A score below all ten of the overall table still enters the BBS's.
    member.setUser("Bo");
    recordScore(member, MachineConfig{}, -3);
    BbsTables tables;
    ASSERT_EQ(loadBbsTables(bbsTablesPath(server.dir()), tables), 0);
    EXPECT_EQ(tables.find("ABC")->best.back(), (BbsEntry{"Bo", -3}));
    EXPECT_EQ(member.screen.text(11).substr(12, 14), " 1. Anna Berg ");
}

TEST(BbsScoreTable, ADamagedBbsFileIsLeftAloneAndTheOverallScoreStillSaved) {
    TempFolder data;
    writeBytes(bbsTablesPath(data.dir()), "planted\n");
    TestHost host;
    host.setDataDirectory(data.dir());
    host.setUser("Anna");
    host.bbsTag = "ABC";
    host.keys("\r");
    recordScore(host, MachineConfig{}, 70);
    EXPECT_EQ(readBytes(bbsTablesPath(data.dir())), "planted\n");
    EXPECT_EQ(readBytes(data.file("ZORVANE.SCO")).substr(0, 5), std::string("Anna\0", 5));
    ASSERT_EQ(host.logLines.size(), 1u);
    EXPECT_NE(host.logLines[0].find("not a table of BBS scores"), std::string::npos);
}

TEST(BbsScoreScreen, TheOwnBbsInTheOverallTablesStyle) {
    TempFolder data;
    writeBytes(bbsTablesPath(data.dir()), kSample);
    TestHost host;
    host.setDataDirectory(data.dir());
    host.bbsTag = "ABC";
    host.keys("\r");
    host.hostSetColour(0x08);
    showBbsScores(host);
    const ScreenModel& s = host.screen;
    EXPECT_EQ(s.at(13, 1).ch, 0xDB);
    EXPECT_EQ(s.text(7), std::string(34, ' ') + "Anna's Board" + std::string(34, ' '));
    EXPECT_EQ(s.text(8).substr(0, 21), "             #  Name ");
    EXPECT_EQ(s.text(9).substr(12, 52), std::string(52, '\xC4'));
    BbsTables tables;
    ASSERT_TRUE(parseBbsTables(kSample, tables));
    const BbsTable& table = *tables.find("ABC");
    for (int k = 1; k <= 10; ++k) {
        char expected[96];
        if (k <= 3)
            std::snprintf(expected, sizeof expected, "            %2i. %-35s %11i", k,
                          table.best[k - 1].name.c_str(), table.best[k - 1].score);
        else
            std::snprintf(expected, sizeof expected, "            %2i. ", k);
        EXPECT_EQ(s.text(10 + k, 1, static_cast<int>(std::strlen(expected))), expected) << k;
        if (k <= 3) {
            EXPECT_EQ(s.at(17, 10 + k).attr, 0x0F);
            EXPECT_EQ(s.at(63, 10 + k).attr, 0x0B);
        }
    }
    EXPECT_EQ(s.text(22).substr(12, 52), std::string(52, '\xC4'));
    EXPECT_EQ(s.text(23, 28, 52), "Press [ENTER] to continue");
}

// High Scores: the overall table as ever, Enter, the BBS's, Enter, the
// machine; an ordinary visit sees the one page.
TEST(BbsScoreScreen, HighScoresShowsTheOwnBbsAfterTheOverallTable) {
    for (bool member : {false, true}) {
        TempFolder data;
        writeBytes(bbsTablesPath(data.dir()), kSample);
        testing::MachineFixture f;
        f.host.setDataDirectory(data.dir());
        if (member) f.host.bbsTag = "ABC";
        f.host.keys(member ? "S\r\r" : "S\r");
        ASSERT_TRUE(f.run());
        ASSERT_EQ(f.host.waits.size(), member ? 2u : 1u);
        EXPECT_EQ(f.host.waits[0].text(11).substr(12, 13), " 1. Ormlecke ");
        if (member) {
            EXPECT_EQ(f.host.waits[1].text(7).substr(34, 12), "Anna's Board");
            EXPECT_EQ(f.host.waits[1].text(11).substr(12, 14), " 1. Anna Berg ");
        }
        EXPECT_EQ(f.host.screen.text(19), std::string(80, '\xC4'));
    }
}

}  // namespace
}  // namespace zorvane
