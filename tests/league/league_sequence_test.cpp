// Sequence numbers between a member and its hub: a member that lost or
// restored its ZORVANE.LEA is taken again at once, and a number no honest
// sender can have reached shuts nobody out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "files/file_names.h"
#include "league/bso_outbound.h"
#include "league/league_commands.h"
#include "league/league_merge.h"
#include "league/league_packet.h"
#include "league/league_table.h"
#include "tests/league/league_system.h"
#include "tests/support/temp_folder.h"

namespace zorvane {
namespace {

namespace fs = std::filesystem;
using testing::exists;
using testing::Inboxes;
using testing::kAnn;
using testing::kHub;
using testing::LeagueSystem;
using testing::readBytes;
using testing::TempFolder;
using testing::writeBytes;

// A Dec 2026 clock, in seconds since 1970.
constexpr std::time_t kNow = 1'798'000'000;

// Ann's export carried by hand into her inbox at the hub; the hub's import.
// The sequence the hub took from her afterwards, 0 for none.
uint32_t exchange(LeagueSystem& ann, LeagueSystem& hub) {
    std::string error;
    EXPECT_EQ(exportLeague(ann.run, error), 0) << error;
    std::string spool = ann.run.settings.outbound + "/zorvane/to-21-1-100-0";
    for (const auto& f : fs::directory_iterator(spool))
        fs::rename(f.path(), hub.box(kAnn) + f.path().filename().string());
    fs::remove(ann.run.settings.outbound + "/00010064.flo");
    EXPECT_EQ(importLeague(hub.run, error), 0) << error;
    auto taken = hub.table().accepted;
    return taken.count(kAnn) ? taken.at(kAnn) : 0;
}

TEST(LeagueSequence, AMemberThatLostOrRestoredItsTableIsTakenAgainAtOnce) {
    LeagueSystem ann(false), hub(true, Inboxes::PerMember);
    ann.run.now = hub.run.now = kNow;
    EXPECT_EQ(exchange(ann, hub), static_cast<uint32_t>(kNow));
    std::string saved = readBytes(leagueTablePath(ann.run.dataDirectory));
    ann.run.now += 1;
    EXPECT_EQ(exchange(ann, hub), static_cast<uint32_t>(kNow + 1));
    ann.run.now += 1;
    EXPECT_EQ(exchange(ann, hub), static_cast<uint32_t>(kNow + 2));

    // Restored from yesterday's backup: numbered from the clock again.
    writeBytes(leagueTablePath(ann.run.dataDirectory), saved);
    ann.run.now = hub.run.now = kNow + 86400;
    EXPECT_EQ(exchange(ann, hub), static_cast<uint32_t>(kNow + 86400));
    // Lost: the same.
    fs::remove(leagueTablePath(ann.run.dataDirectory));
    ann.run.now = hub.run.now = kNow + 2 * 86400;
    EXPECT_EQ(exchange(ann, hub), static_cast<uint32_t>(kNow + 2 * 86400));
    // Two exports within a second still count up.
    EXPECT_EQ(exchange(ann, hub), static_cast<uint32_t>(kNow + 2 * 86400 + 1));
}

// A packet numbered past the clock (4294967295, or a day and more ahead)
// is refused and leaves the member's real packets to count.
TEST(LeagueSequence, ANumberPastTheClockIsRefused) {
    LeagueSystem ann(false), hub(true, Inboxes::PerMember);
    ann.run.now = hub.run.now = kNow;
    std::string box = hub.box(kAnn);
    for (uint32_t forged : {std::numeric_limits<uint32_t>::max(),
                            static_cast<uint32_t>(kNow + kClockLeadSeconds + 1)}) {
        writeBytes(box + "forged.zlp", serialisePacket({"Fruit League",
                                                        kAnn,
                                                        forged,
                                                        PacketKind::Scores,
                                                        {{32767, kAnn, "Ann's BBS", "Mallory"}}}));
        hub.logged.clear();
        std::string error;
        ASSERT_EQ(importLeague(hub.run, error), 0) << error;
        ASSERT_EQ(hub.logged.size(), 1u);
        EXPECT_NE(hub.logged[0].find("is past any its sender can have reached"), std::string::npos)
            << hub.logged[0];
        fs::remove(box + "bad/forged.zlp");
    }
    EXPECT_EQ(exchange(ann, hub), static_cast<uint32_t>(kNow));
    EXPECT_EQ(hub.table().best.size(), 0u);
}

// A busy file that a killed export or mailer left: removed once it is older
// than binkd's stale age, with a line saying so; a live one is waited for.
TEST(LeagueSequence, AStaleBusyFileIsRemovedAsBinkdWould) {
    TempFolder folder;
    std::string base = folder.file("outb");
    fs::create_directory(base);
    std::string busy = base + "/00010064.bsy";
    writeBytes(busy, "4242\n");
    timespec old[2] = {{::time(nullptr) - kStaleBusySeconds - 60, 0},
                       {::time(nullptr) - kStaleBusySeconds - 60, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, busy.c_str(), old, 0), 0);
    std::string error, note;
    ASSERT_EQ(queueForSending(base, 21, kHub, Flavour::Normal, "/p/x.zlp", error, note, 300), 0)
        << error;
    EXPECT_EQ(readBytes(base + "/00010064.flo"), "^/p/x.zlp\n");
    EXPECT_NE(note.find("found an old " + busy), std::string::npos) << note;
    EXPECT_FALSE(exists(busy));

    writeBytes(busy, "4242\n");
    note.clear();
    EXPECT_EQ(queueForSending(base, 21, kHub, Flavour::Normal, "/p/y.zlp", error, note, 300),
              EEXIST);
    EXPECT_EQ(note, "");
    EXPECT_EQ(readBytes(busy), "4242\n");
}

}  // namespace
}  // namespace zorvane
