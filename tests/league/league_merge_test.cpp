// The league merge: how the hub ranks its members' best and what a member
// takes back; bad, repeated and out-of-order packets change nothing.
#include "league/league_merge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace zorvane {

void PrintTo(const LeagueEntry& e, std::ostream* out) {
    *out << formatLeagueEntry(e);
}

namespace {

const FtnAddress kHub{21, 1, 100, 0};
const FtnAddress kAnn{21, 1, 101, 0};
const FtnAddress kBo{21, 1, 102, 0};
const FtnAddress kStranger{21, 1, 666, 0};

LeagueSettings hubSettings() {
    LeagueSettings s;
    s.league = "Fruit League";
    s.address = kHub;
    s.bbsName = "Hub BBS";
    s.hub = true;
    s.members = {kAnn, kBo};
    return s;
}

LeagueSettings memberSettings() {
    LeagueSettings s = hubSettings();
    s.address = kAnn;
    s.hub = false;
    s.members.clear();
    s.hubAddress = kHub;
    return s;
}

LeagueTable emptyTable() {
    LeagueTable t;
    t.league = "Fruit League";
    return t;
}

LeagueEntry entry(const FtnAddress& origin, int16_t score, const std::string& name) {
    return {score, origin, "BBS " + std::to_string(origin.node), name};
}

Arrival arrival(const FtnAddress& origin, uint32_t sequence, std::vector<LeagueEntry> entries,
                PacketKind kind = PacketKind::Scores, const std::string& league = "Fruit League") {
    LeaguePacket p{league, origin, sequence, kind, std::move(entries)};
    return {packetFileName(origin, sequence), serialisePacket(p)};
}

TEST(LeagueMerge, TheHubRanksEveryMembersLatestTenBest) {
    LeagueTable table = emptyTable();
    std::vector<Arrival> in{
        arrival(kAnn, 1, {entry(kAnn, 900, "Ann"), entry(kAnn, 100, "Al")}),
        arrival(kBo, 4, {entry(kBo, 500, "Bo"), entry(kBo, 100, "Bea")}),
    };
    std::vector<Judgement> j = takePackets(table, hubSettings(), in);
    ASSERT_TRUE(j[0].taken && j[1].taken) << j[0].reason << j[1].reason;
    // Equal scores: the lower address first, whatever came in first.
    EXPECT_EQ(table.best, (std::vector{entry(kAnn, 900, "Ann"), entry(kBo, 500, "Bo"),
                                       entry(kAnn, 100, "Al"), entry(kBo, 100, "Bea")}));
    // Ann's next packet replaces her system's part, not Bo's.
    j = takePackets(table, hubSettings(), {arrival(kAnn, 2, {entry(kAnn, 950, "Ann")})});
    ASSERT_TRUE(j[0].taken);
    EXPECT_EQ(table.best, (std::vector{entry(kAnn, 950, "Ann"), entry(kBo, 500, "Bo"),
                                       entry(kBo, 100, "Bea")}));
    EXPECT_EQ(table.accepted, (std::map<FtnAddress, uint32_t>{{kAnn, 2}, {kBo, 4}}));
}

ScoreTable scoresOf(std::vector<std::pair<std::string, int16_t>> places) {
    ScoreTable scores = defaultScoreTable();
    for (const auto& [name, score] : places) placeScore(scores, name, score);
    return scores;
}

TEST(LeagueMerge, TheHubsOwnScoresJoinTheStandingsAsAMembersDo) {
    LeagueTable table = emptyTable();
    takePackets(table, hubSettings(), {arrival(kAnn, 1, {entry(kAnn, 900, "Ann")})});
    const LeagueEntry hugo{500, kHub, "Hub BBS", "Hugo"};
    LeaguePacket sent = packetToSend(table, scoresOf({{"Hugo", 500}}), hubSettings(), 7);
    EXPECT_EQ(table.best, (std::vector{entry(kAnn, 900, "Ann"), hugo}));
    EXPECT_EQ(sent, (LeaguePacket{"Fruit League", kHub, 7, PacketKind::Table, table.best}));
    // The next export replaces the hub's part, as a member's next packet does.
    const LeagueEntry ivy{950, kHub, "Hub BBS", "Ivy"};
    sent = packetToSend(table, scoresOf({{"Ivy", 950}}), hubSettings(), 8);
    EXPECT_EQ(table.best, (std::vector{ivy, entry(kAnn, 900, "Ann")}));
    EXPECT_EQ(table.snapshots, (std::vector{ivy, entry(kAnn, 900, "Ann")}));  // by address
    EXPECT_EQ(sent.entries, table.best);
}

TEST(LeagueMerge, AMemberSendsItsOwnTenBestAndLeavesTheStandings) {
    LeagueTable table = emptyTable();
    takePackets(table, memberSettings(),
                {arrival(kHub, 3, {entry(kHub, 800, "Hugo")}, PacketKind::Table)});
    const LeagueTable before = table;
    LeaguePacket sent = packetToSend(table, scoresOf({{"Ann", 40}}), memberSettings(), 2);
    EXPECT_EQ(table, before);
    EXPECT_EQ(sent,
              (LeaguePacket{
                  "Fruit League", kAnn, 2, PacketKind::Scores, {{40, kAnn, "Hub BBS", "Ann"}}}));
}

TEST(LeagueMerge, TheHubKeepsTenOfMany) {
    LeagueTable table = emptyTable();
    std::vector<LeagueEntry> ann, bo;
    for (int i = 0; i < 10; ++i) {
        ann.push_back(entry(kAnn, static_cast<int16_t>(1000 - 20 * i), "A" + std::to_string(i)));
        bo.push_back(entry(kBo, static_cast<int16_t>(990 - 20 * i), "B" + std::to_string(i)));
    }
    takePackets(table, hubSettings(), {arrival(kAnn, 1, ann), arrival(kBo, 1, bo)});
    ASSERT_EQ(table.best.size(), 10u);
    EXPECT_EQ(table.best.front(), ann[0]);
    EXPECT_EQ(table.best.back(), bo[4]);
    EXPECT_EQ(table.snapshots.size(), 20u);
}

// Each row: a packet that must leave a table as it was, and why.
TEST(LeagueMerge, BadPacketsNeverChangeTheTable) {
    LeagueTable start = emptyTable();
    takePackets(start, hubSettings(), {arrival(kAnn, 5, {entry(kAnn, 300, "Ann")})});
    Arrival good = arrival(kBo, 1, {entry(kBo, 400, "Bo")});
    std::string truncated = good.bytes.substr(0, good.bytes.size() / 2);
    std::string flipped = good.bytes;
    flipped[flipped.find("400")] = '9';
    struct Case {
        const char* what;
        Arrival packet;
        const char* reason;
    };
    std::vector<Case> cases{
        {"truncated", {"t.zlp", truncated}, "damaged"},
        {"damaged", {"d.zlp", flipped}, "damaged"},
        {"oversized", {"o.zlp", good.bytes + std::string(5000, ' ')}, "larger than"},
        {"empty", {"e.zlp", ""}, "not a league packet"},
        {"forged origin", arrival(kStranger, 1, {entry(kStranger, 32767, "Mallory")}),
         "from 21:1/666, which the settings do not name"},
        {"the hub's own address", arrival(kHub, 9, {entry(kHub, 32767, "Mallory")}),
         "from 21:1/100"},
        {"another league", arrival(kBo, 1, {entry(kBo, 400, "Bo")}, PacketKind::Scores, "Other"),
         "for another league"},
        {"a table sent to the hub", arrival(kBo, 1, {entry(kBo, 400, "Bo")}, PacketKind::Table),
         "a league table"},
        {"a replay", arrival(kAnn, 5, {entry(kAnn, 32767, "Ann")}), "sequence 5 of 21:1/101"},
        {"an older packet", arrival(kAnn, 3, {entry(kAnn, 32767, "Ann")}), "sequence 3"},
        {"in another member's inbox",
         {"i.zlp", arrival(kAnn, 6, {entry(kAnn, 32767, "Ann")}).bytes, kBo},
         "from 21:1/101 but in the inbox of 21:1/102"},
    };
    for (const Case& c : cases) {
        LeagueTable table = start;
        std::vector<Judgement> j = takePackets(table, hubSettings(), {c.packet});
        EXPECT_FALSE(j[0].taken) << c.what;
        EXPECT_NE(j[0].reason.find(c.reason), std::string::npos) << c.what << ": " << j[0].reason;
        EXPECT_EQ(table, start) << c.what;
    }
    // A bad packet among good ones stops nothing.
    LeagueTable table = start;
    std::vector<Arrival> mixed{cases[0].packet, good, cases[4].packet};
    std::vector<Judgement> j = takePackets(table, hubSettings(), mixed);
    EXPECT_EQ((std::vector<bool>{j[0].taken, j[1].taken, j[2].taken}),
              (std::vector<bool>{false, true, false}));
    EXPECT_EQ(table.best.front(), entry(kBo, 400, "Bo"));
}

TEST(LeagueMerge, APacketThatArrivesTwiceCountsOnce) {
    LeagueTable table = emptyTable();
    Arrival a = arrival(kAnn, 1, {entry(kAnn, 300, "Ann")});
    Arrival copy = a;
    copy.file = "zv21-1-101-0-1.zlp.1";
    std::vector<Judgement> j = takePackets(table, hubSettings(), {a, copy});
    EXPECT_TRUE(j[0].taken);
    EXPECT_FALSE(j[1].taken);
    EXPECT_EQ(table.best, std::vector{entry(kAnn, 300, "Ann")});
}

// A member back after a while finds several of the hub's tables at once;
// whatever order they come in, the newest is the league's table.
TEST(LeagueMerge, AMemberTakesTheNewestOfSeveralTablesInAnyOrder) {
    std::vector<Arrival> tables;
    for (uint32_t seq = 1; seq <= 4; ++seq) {
        std::vector<LeagueEntry> best;
        for (uint32_t k = 0; k < seq; ++k)
            best.push_back(entry(k % 2 ? kBo : kAnn, static_cast<int16_t>(1000 - k), "P"));
        tables.push_back(arrival(kHub, seq, best, PacketKind::Table));
    }
    std::vector<int> order{0, 1, 2, 3};
    int permutations = 0;
    do {
        std::vector<Arrival> in;
        for (int i : order) in.push_back(tables[i]);
        LeagueTable table = emptyTable();
        std::vector<Judgement> j = takePackets(table, memberSettings(), in);
        EXPECT_TRUE(std::all_of(j.begin(), j.end(), [](const Judgement& x) { return x.taken; }));
        EXPECT_EQ(table.best.size(), 4u);
        EXPECT_EQ(table.accepted.at(kHub), 4u);
        ++permutations;
    } while (std::next_permutation(order.begin(), order.end()));
    EXPECT_EQ(permutations, 24);

    // Once the newest is in, an older one that turns up later is refused.
    LeagueTable table = emptyTable();
    takePackets(table, memberSettings(), {tables[3]});
    std::vector<Judgement> j = takePackets(table, memberSettings(), {tables[1]});
    EXPECT_FALSE(j[0].taken);
    EXPECT_EQ(table.best.size(), 4u);
}

TEST(LeagueMerge, AMemberTakesNoScoresAndNoTableButTheHubs) {
    LeagueTable table = emptyTable();
    std::vector<Judgement> j =
        takePackets(table, memberSettings(),
                    {arrival(kBo, 1, {entry(kBo, 5, "Bo")}, PacketKind::Table),
                     arrival(kHub, 1, {entry(kHub, 5, "Hu")}, PacketKind::Scores)});
    EXPECT_FALSE(j[0].taken);
    EXPECT_FALSE(j[1].taken);
    EXPECT_EQ(table, emptyTable());
}

TEST(LeagueMerge, OwnEntriesLeaveOutTheDefaultPlacesAndControlBytes) {
    ScoreTable scores = defaultScoreTable();
    placeScore(scores, "Ann\x1b[2J", 40);
    placeScore(scores, "Bo", 0);
    placeScore(scores,
               "Di\x9b"
               "2J",
               20);  // C1 as an older door kept it
    // Out of order, as another program might leave it.
    std::snprintf(scores.names[9], sizeof scores.names[9], "Cy");
    scores.scores[9] = 70;
    std::vector<LeagueEntry> own = ownEntries(scores, hubSettings());
    EXPECT_EQ(own, (std::vector<LeagueEntry>{{70, kHub, "Hub BBS", "Cy"},
                                             {40, kHub, "Hub BBS", "Ann?[2J"},
                                             {20, kHub, "Hub BBS", "Di?2J"},
                                             {0, kHub, "Hub BBS", "Bo"}}));
}

}  // namespace
}  // namespace zorvane
