// What an inbound shared with the mailer and with every member may hold,
// and how the import copes: a bad/ that is not its own, a flood in one
// member's inbox, a packet it cannot move.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "files/file_names.h"
#include "league/league_commands.h"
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
using testing::kBo;
using testing::LeagueSystem;
using testing::readBytes;
using testing::TempFolder;
using testing::writeBytes;

// A hub with an inbox per member, as binkd's ibox gives it, and its import
// with the log of that run alone.
struct Hub : LeagueSystem {
    Hub() : LeagueSystem(true, Inboxes::PerMember) {}
    int import() {
        logged.clear();
        std::string error;
        int status = importLeague(run, error);
        if (status != 0) logged.push_back("error: " + error);
        return status;
    }
};

std::string scores(const FtnAddress& origin, uint32_t sequence, int16_t score) {
    return serialisePacket(
        {"Fruit League", origin, sequence, PacketKind::Scores, {{score, origin, "BBS", "Caller"}}});
}

std::size_t linesWith(const std::vector<std::string>& lines, const std::string& text) {
    return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](auto& line) {
        return line.find(text) != std::string::npos;
    }));
}

// A member planted "bad" as a file, or as a link to a folder elsewhere:
// the refused packet is never written there, stays with one line, and is
// not judged again; once the sysop clears the way it goes to bad/.
TEST(LeagueInbound, ABadThatIsNotItsOwnFolderIsNeverUsed) {
    for (const char* planted : {"file", "link"}) {
        SCOPED_TRACE(planted);
        Hub hub;
        TempFolder elsewhere;
        std::string annBox = hub.box(kAnn);
        if (std::string(planted) == "file") {
            writeBytes(annBox + "bad", "a member's file");
        } else {
            fs::create_directory_symlink(elsewhere.dir(), annBox + "bad");
        }
        writeBytes(annBox + "junk.zlp", "junk");
        EXPECT_EQ(hub.import(), 1);
        ASSERT_EQ(hub.logged.size(), 2u);
        EXPECT_EQ(hub.logged[0].find("league packet junk.zlp refused (not a league packet); left "
                                     "in the inbound and not judged again: "),
                  0u)
            << hub.logged[0];
        EXPECT_NE(hub.logged[1].find("1 refused league packets stay in the inbound"),
                  std::string::npos);
        EXPECT_EQ(readBytes(annBox + "junk.zlp"), "junk");
        EXPECT_TRUE(fs::is_empty(elsewhere.dir()));

        // Judged once: the next runs have nothing to say of it.
        for (int run = 0; run < 2; ++run) {
            EXPECT_EQ(hub.import(), 0);
            EXPECT_EQ(hub.logged, std::vector<std::string>{"nothing to import"});
        }
        EXPECT_EQ(hub.table().left.size(), 1u);

        fs::remove(annBox + "bad");
        EXPECT_EQ(hub.import(), 0);
        ASSERT_EQ(hub.logged.size(), 1u);
        EXPECT_EQ(hub.logged[0],
                  "league packet junk.zlp, refused before; moved to " + annBox + "bad/junk.zlp");
        EXPECT_EQ(readBytes(annBox + "bad/junk.zlp"), "junk");
        EXPECT_TRUE(hub.table().left.empty());
        EXPECT_TRUE(fs::is_empty(elsewhere.dir()));
    }
}

// One member floods its inbox with junk that sorts first: the other's
// packet is taken in the same run, and the flood drains run by run.
TEST(LeagueInbound, AFloodInOneInboxDelaysNobodyElse) {
    Hub hub;
    for (int i = 0; i < 250; ++i) writeBytes(hub.box(kAnn) + "a" + std::to_string(i) + ".zlp", "x");
    writeBytes(hub.box(kBo) + "zv21-1-102-0-1.zlp", scores(kBo, 1, 700));
    EXPECT_EQ(hub.import(), 0);
    EXPECT_EQ(hub.table().accepted.count(kBo), 1u);
    EXPECT_EQ(linesWith(hub.logged, "refused (not a league packet); moved to"), 100u);
    EXPECT_EQ(linesWith(hub.logged, "150 more league packets in " +
                                        hub.box(kAnn).substr(0, hub.box(kAnn).size() - 1) +
                                        " wait for the next run"),
              1u);
    EXPECT_EQ(hub.import(), 0);
    EXPECT_EQ(hub.import(), 0);
    EXPECT_EQ(hub.import(), 0);
    EXPECT_EQ(hub.logged, std::vector<std::string>{"nothing to import"});
    EXPECT_EQ(std::distance(fs::directory_iterator(hub.box(kAnn) + "bad"), {}), 250);
}

// A table that remembers left packets reads back the same; one without
// them is the file it always was.
TEST(LeagueInbound, LeftPacketsAreRememberedInTheTable) {
    LeagueTable t;
    t.league = "Fruit League";
    t.exported = 4;
    std::string old = serialiseLeagueTable(t);
    EXPECT_EQ(old.find("Left:"), std::string::npos);
    t.left = {"2049:131:70:1766620000:5", "2049:9:4:1766620001:0"};
    LeagueTable back;
    ASSERT_TRUE(parseLeagueTable(serialiseLeagueTable(t), back));
    EXPECT_EQ(back, t);
    for (const char* bad : {"Left: 12:ab\n", "Left: \n"}) {
        std::string body = old.substr(0, old.rfind("Check: ")) + bad;
        EXPECT_FALSE(parseLeagueTable(sealLeagueText(body), back)) << bad;
    }
}

}  // namespace
}  // namespace zorvane
