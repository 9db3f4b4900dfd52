// The league commands on real folders: what export leaves in the outbound,
// what import does with each packet in the inbound, and a crash mid-import.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "files/file_names.h"
#include "files/score_table.h"
#include "league/bso_outbound.h"
#include "league/league_commands.h"
#include "league/league_packet.h"
#include "league/league_table.h"
#include "tests/league/league_system.h"
#include "tests/support/other_account.h"
#include "tests/support/temp_folder.h"

namespace zorvane {
namespace {

namespace fs = std::filesystem;
using testing::exists;
using testing::kAnn;
using testing::kBo;
using testing::kHub;
using testing::LeagueSystem;
using testing::readBytes;
using testing::TempFolder;
using testing::writeBytes;

std::string packetText(const FtnAddress& origin, uint32_t sequence, std::vector<LeagueEntry> e,
                       PacketKind kind = PacketKind::Scores) {
    return serialisePacket({"Fruit League", origin, sequence, kind, std::move(e)});
}

TEST(LeagueExport, AMemberQueuesItsTenBestForTheHub) {
    LeagueSystem ann(false);
    ann.scores({{"Ann", 900}, {"Al", 40}});
    std::string error;
    ASSERT_EQ(exportLeague(ann.run, error), 0) << error;
    ASSERT_EQ(exportLeague(ann.run, error), 0) << error;

    std::string spool = ann.run.settings.outbound + "/zorvane/to-21-1-100-0/";
    EXPECT_EQ(readBytes(ann.run.settings.outbound + "/00010064.flo"),
              "^" + spool + "zv21-1-101-0-1.zlp\n^" + spool + "zv21-1-101-0-2.zlp\n");
    EXPECT_FALSE(exists(ann.run.settings.outbound + "/00010064.bsy"));
    PacketReading r = parsePacket(readBytes(spool + "zv21-1-101-0-2.zlp"));
    ASSERT_TRUE(r.ok) << r.fault;
    EXPECT_EQ(r.packet.sequence, 2u);
    EXPECT_EQ(r.packet.kind, PacketKind::Scores);
    EXPECT_EQ(r.packet.entries, (std::vector<LeagueEntry>{{900, kAnn, "Ann's BBS", "Ann"},
                                                          {40, kAnn, "Ann's BBS", "Al"}}));
    EXPECT_EQ(ann.table().exported, 2u);
    EXPECT_EQ(ann.logged.back(),
              "league packet zv21-1-101-0-2.zlp (2 own scores) queued for 21:1/100");
}

TEST(LeagueExport, OneScoreIsOneScoreInTheLog) {
    LeagueSystem ann(false);
    ann.scores({{"Ann", 900}});
    std::string error;
    ASSERT_EQ(exportLeague(ann.run, error), 0) << error;
    EXPECT_EQ(ann.logged.back(),
              "league packet zv21-1-101-0-1.zlp (1 own score) queued for 21:1/100");
}

// sudo zorvane --league-export into the mailer's outbound: what it makes
// there is the outbound owner's (the mailer's user), not root's.
TEST(LeagueExport, RunAsRootItLeavesTheOutboundToItsOwner) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: it is about what root leaves behind";
    LeagueSystem ann(false);
    ann.scores({{"Ann", 900}});
    const std::string& outbound = ann.run.settings.outbound;
    ASSERT_EQ(::chown(outbound.c_str(), zorvane::testing::kOtherUid, zorvane::testing::kOtherGid),
              0);
    const mode_t oldMask = ::umask(022);
    std::string error;
    const int exported = exportLeague(ann.run, error);
    ::umask(oldMask);
    ASSERT_EQ(exported, 0) << error;
    for (const std::string& made :
         {outbound + "/00010064.flo", outbound + "/zorvane", outbound + "/zorvane/to-21-1-100-0",
          outbound + "/zorvane/to-21-1-100-0/zv21-1-101-0-1.zlp"}) {
        struct stat st {};
        ASSERT_EQ(::stat(made.c_str(), &st), 0) << made;
        EXPECT_EQ(st.st_uid, zorvane::testing::kOtherUid) << made;
        EXPECT_EQ(st.st_gid, zorvane::testing::kOtherGid) << made;
        EXPECT_EQ(st.st_mode & 0070, S_ISDIR(st.st_mode) ? 0070u : 0060u) << made;
    }
}

TEST(LeagueExport, TheHubHoldsTheLeaguesTableForEveryMember) {
    LeagueSystem hub(true);
    hub.scores({{"Hugo", 500}});
    writeBytes(hub.inbound("a.zlp"), packetText(kAnn, 3, {{900, kAnn, "Ann's BBS", "Ann"}}));
    std::string error;
    ASSERT_EQ(importLeague(hub.run, error), 0) << error;
    ASSERT_EQ(exportLeague(hub.run, error), 0) << error;
    for (const char* stem : {"00010065", "00010066"}) {
        std::string flow = readBytes(hub.run.settings.outbound + "/" + stem + ".hlo");
        ASSERT_EQ(flow.substr(0, 1), "^") << stem;
        PacketReading r = parsePacket(readBytes(flow.substr(1, flow.size() - 2)));
        ASSERT_TRUE(r.ok) << r.fault;
        EXPECT_EQ(r.packet.kind, PacketKind::Table);
        EXPECT_EQ(r.packet.entries, (std::vector<LeagueEntry>{{900, kAnn, "Ann's BBS", "Ann"},
                                                              {500, kHub, "Hub BBS", "Hugo"}}));
    }
}

TEST(LeagueExport, FlowFilesFollowTheOutboundLayout) {
    EXPECT_EQ(flowStem({21, 1, 100, 0}), "00010064");
    EXPECT_EQ(flowStem({2, 5020, 999, 1}), "139c03e7.pnt/00000001");
    EXPECT_EQ(zoneOutbound("/o/outb", 21, 21), "/o/outb");
    EXPECT_EQ(zoneOutbound("/o/outb", 21, 2), "/o/outb.002");

    TempFolder folder;
    std::string base = folder.file("outb");
    fs::create_directory(base);
    std::string error, note;
    ASSERT_EQ(
        queueForSending(base, 21, {2, 5020, 999, 1}, Flavour::Normal, "/p/x.zlp", error, note), 0)
        << error;
    EXPECT_EQ(readBytes(base + ".002/139c03e7.pnt/00000001.flo"), "^/p/x.zlp\n");

    // While the mailer holds the node's busy file, nothing is added.
    writeBytes(base + "/00010064.bsy", "4242\n");
    EXPECT_EQ(queueForSending(base, 21, kHub, Flavour::Normal, "/p/y.zlp", error, note, 300),
              EEXIST);
    EXPECT_NE(error.find("the mailer is in a session with 21:1/100"), std::string::npos) << error;
    EXPECT_FALSE(exists(base + "/00010064.flo"));
    EXPECT_EQ(readBytes(base + "/00010064.bsy"), "4242\n");
}

// Each file the inbound may hold and what import makes of it.
TEST(LeagueImport, JudgesEveryPacketAndEmptiesTheInbound) {
    LeagueSystem hub(true);
    std::string error;
    writeBytes(hub.inbound("first.zlp"), packetText(kBo, 7, {{100, kBo, "Bo's", "Bo"}}));
    ASSERT_EQ(importLeague(hub.run, error), 0) << error;
    LeagueTable before = hub.table();

    std::string good = packetText(kAnn, 1, {{900, kAnn, "Ann's BBS", "Ann"}});
    struct Case {
        std::string name;
        std::string bytes;  // "" with symlink or folder
        bool taken;
        const char* logged;
    };
    std::vector<Case> cases{
        {"zv21-1-101-0-1.zlp", good, true, "taken: sequence 1 of 21:1/101, 1 score"},
        {"zz-copy.ZLP", good, false, "a copy or a replay"},
        {"cut.zlp", good.substr(0, 60), false, "damaged"},
        {"huge.zlp", good + std::string(5000, '\n'), false, "larger than 4096 bytes"},
        {"forged.zlp", packetText({21, 1, 666, 0}, 1, {{32767, {21, 1, 666, 0}, "X", "M"}}), false,
         "which the settings do not name"},
        {"replay.zlp", packetText(kBo, 7, {{32767, kBo, "Bo's", "Bo"}}), false, "sequence 7"},
        {"link.zlp", "", false, "not a league packet"},
    };
    for (const Case& c : cases) {
        if (c.name == "link.zlp") {
            fs::create_symlink(hub.folder.file("ZORVANE.LEA"), hub.inbound(c.name));
        } else {
            writeBytes(hub.inbound(c.name), c.bytes);
        }
    }
    writeBytes(hub.inbound("0000abcd.pkt"), "echomail, not ours");
    hub.logged.clear();
    ASSERT_EQ(importLeague(hub.run, error), 0) << error;

    LeagueTable after = hub.table();
    EXPECT_EQ(after.best.front(), (LeagueEntry{900, kAnn, "Ann's BBS", "Ann"}));
    EXPECT_EQ(after.best.size(), before.best.size() + 1);
    EXPECT_EQ(after.accepted.at(kBo), 7u);
    ASSERT_EQ(hub.logged.size(), cases.size());
    for (const Case& c : cases) {
        EXPECT_FALSE(fs::is_symlink(hub.inbound(c.name)) || exists(hub.inbound(c.name))) << c.name;
        std::string bad = hub.run.settings.secureInbound + "/bad/" + c.name;
        EXPECT_EQ(fs::is_symlink(bad) || exists(bad), !c.taken) << c.name;
        if (!c.taken && !fs::is_symlink(bad)) {
            EXPECT_EQ(readBytes(bad), c.bytes) << c.name;
        }
        int lines = 0;
        for (const std::string& line : hub.logged)
            if (line.find("league packet " + c.name + " ") == 0) {
                ++lines;
                EXPECT_NE(line.find(c.logged), std::string::npos) << line;
                EXPECT_EQ(line.find(" 1 scores"), std::string::npos) << "one score: " << line;
            }
        EXPECT_EQ(lines, 1) << c.name;
    }
    EXPECT_EQ(readBytes(hub.inbound("0000abcd.pkt")), "echomail, not ours");

    // The same name again goes beside the first in bad/.
    writeBytes(hub.inbound("cut.zlp"), "x");
    ASSERT_EQ(importLeague(hub.run, error), 0) << error;
    EXPECT_EQ(readBytes(hub.run.settings.secureInbound + "/bad/cut.zlp.1"), "x");
}

// With member inboxes a packet counts only from its own member's folder,
// so no member can speak for another; the secure inbound is not read.
TEST(LeagueImport, MemberInboxesBindEachPacketToItsMember) {
    LeagueSystem hub(true);
    LeagueSettings& s = hub.run.settings;
    s.memberInboxes = hub.folder.file("members");
    std::string annBox = s.memberInboxes + "/21-1-101-0/";
    fs::create_directories(annBox);  // Bo's is not there yet: nothing from Bo
    writeBytes(annBox + "own.zlp", packetText(kAnn, 1, {{900, kAnn, "Ann's BBS", "Ann"}}));
    writeBytes(annBox + "posing.zlp", packetText(kBo, 1, {{32767, kBo, "Bo's", "Bo"}}));
    writeBytes(hub.inbound("stray.zlp"), packetText(kBo, 2, {{32767, kBo, "Bo's", "Bo"}}));
    std::string error;
    ASSERT_EQ(importLeague(hub.run, error), 0) << error;
    EXPECT_EQ(hub.table().best, (std::vector<LeagueEntry>{{900, kAnn, "Ann's BBS", "Ann"}}));
    EXPECT_FALSE(exists(annBox + "own.zlp"));
    EXPECT_TRUE(exists(annBox + "bad/posing.zlp"));
    EXPECT_TRUE(exists(hub.inbound("stray.zlp")));
    ASSERT_EQ(hub.logged.size(), 2u);
    EXPECT_NE(hub.logged[1].find("from 21:1/102 but in the inbox of 21:1/101"), std::string::npos)
        << hub.logged[1];
}

TEST(LeagueImport, ALockHeldElsewhereStopsBothCommandsUntouched) {
    LeagueSystem ann(false);
    std::string packet = packetText(kHub, 1, {{5, kHub, "H", "Hu"}}, PacketKind::Table);
    writeBytes(ann.inbound("t.zlp"), packet);
    // A lock file that is a folder can never be locked.
    fs::create_directory(ann.folder.file("ZORVANE.LCK"));
    for (auto command : {importLeague, exportLeague}) {
        std::string error;
        EXPECT_EQ(command(ann.run, error), 1);
        EXPECT_NE(error.find("ZORVANE.LCK"), std::string::npos) << error;
    }
    EXPECT_EQ(readBytes(ann.inbound("t.zlp")), packet);
    EXPECT_FALSE(exists(ann.folder.file("ZORVANE.LEA")));
    EXPECT_TRUE(fs::is_empty(ann.run.settings.outbound));
}

TEST(LeagueImport, AForeignOrDamagedTableIsLeftAsItIs) {
    LeagueSystem ann(false);
    std::string packet = packetText(kHub, 1, {{5, kHub, "H", "Hu"}}, PacketKind::Table);
    writeBytes(ann.inbound("t.zlp"), packet);
    LeagueTable other;
    other.league = "Other League";
    for (const std::string& content : {serialiseLeagueTable(other), std::string("garbage")}) {
        writeBytes(ann.folder.file("ZORVANE.LEA"), content);
        std::string error;
        EXPECT_EQ(importLeague(ann.run, error), 1);
        EXPECT_NE(error.find("ZORVANE.LEA"), std::string::npos) << error;
        EXPECT_EQ(readBytes(ann.folder.file("ZORVANE.LEA")), content);
        EXPECT_EQ(readBytes(ann.inbound("t.zlp")), packet);
    }
}

// A kill at any moment of an import leaves the old table or the new one,
// whole; the next import then brings it to what one clean run gives.
TEST(LeagueImport, AKilledImportLeavesTheTableOldOrNew) {
    std::vector<std::string> packets;
    for (uint32_t seq = 1; seq <= 6; ++seq)
        packets.push_back(packetText(seq % 2 ? kAnn : kBo, seq,
                                     {{static_cast<int16_t>(100 * seq), seq % 2 ? kAnn : kBo, "BBS",
                                       "Caller " + std::to_string(seq)}}));
    auto lay = [&](LeagueSystem& s) {
        for (std::size_t i = 0; i < packets.size(); ++i)
            writeBytes(s.inbound("p" + std::to_string(i) + ".zlp"), packets[i]);
    };
    LeagueSystem clean(true);
    lay(clean);
    std::string error;
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(importLeague(clean.run, error), 0) << error;
    // Kills spread over twice a clean run's time (and a fork's) land before,
    // inside and after the replace.
    auto took = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - start);
    const auto spread = static_cast<unsigned>(2 * took.count() + 2000);
    const LeagueTable expected = clean.table();

    std::mt19937 random(7);
    int killedMidway = 0, killedAfterReplace = 0;
    for (int round = 0; round < 40; ++round) {
        LeagueSystem s(true);
        lay(s);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::string ignored;
            ::_exit(importLeague(s.run, ignored));
        }
        ::usleep(static_cast<useconds_t>(random() % spread));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        if (WIFSIGNALED(status)) ++killedMidway;

        std::string path = leagueTablePath(s.run.dataDirectory);
        LeagueTable now;
        int loaded = loadLeagueTable(path, now);
        EXPECT_TRUE(loaded == ENOENT || (loaded == 0 && now == expected)) << "round " << round;
        if (loaded == 0 && WIFSIGNALED(status)) ++killedAfterReplace;
        ASSERT_EQ(importLeague(s.run, error), 0) << error;
        EXPECT_EQ(s.table(), expected) << "round " << round;
        for (std::size_t i = 0; i < packets.size(); ++i)
            EXPECT_FALSE(exists(s.inbound("p" + std::to_string(i) + ".zlp")));
    }
    std::printf("%d of 40 imports were killed before they finished, %d of them after the replace\n",
                killedMidway, killedAfterReplace);
}

}  // namespace
}  // namespace zorvane
