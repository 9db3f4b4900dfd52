// A league packet and a ZORVANE.LEA of this version, checked in byte for
// byte under golden/ with their check lines worked out by another CRC-32
// than ours: the writer makes exactly them and the reader takes them, so a
// change made to both sides at once still shows, and the files that
// systems already hold stay readable.
#include <gtest/gtest.h>

#include <string>

#include "files/file_names.h"
#include "league/league_packet.h"
#include "league/league_table.h"
#include "league/league_text.h"
#include "tests/support/temp_folder.h"

namespace zorvane {
namespace {

using testing::readBytes;
using testing::TempFolder;

const FtnAddress kHub{21, 1, 100, 2};
const FtnAddress kAnn{21, 1, 101, 0};
const FtnAddress kBo{21, 1, 102, 0};

std::string golden(const std::string& name) {
    return readBytes(std::string(ZORVANE_SOURCE_DIR) + "/tests/league/golden/" + name);
}

LeaguePacket goldenPacket() {
    LeaguePacket p;
    p.league = "Fruit League";
    p.origin = kAnn;
    p.sequence = 17;
    p.kind = PacketKind::Scores;
    p.entries = {{1250, kAnn, "Tarn Hollow BBS", "Ann Example"},
                 {-3, kAnn, "Tarn Hollow BBS",
                  "\xC7"
                  "cole @X4F %s"}};
    return p;
}

LeagueTable goldenTable() {
    LeagueTable t;
    t.league = "Fruit League";
    t.exported = 4;
    t.best = {{2400, kBo, "Harbour Light", "Bo Diddly"},
              {1250, kAnn, "Tarn Hollow BBS", "Ann Example"},
              {0, kHub, "The Hub", "Cy Plain"}};
    t.accepted = {{kAnn, 17}, {kBo, 9}};
    t.snapshots = {{1250, kAnn, "Tarn Hollow BBS", "Ann Example"},
                   {2400, kBo, "Harbour Light", "Bo Diddly"}};
    return t;
}

TEST(LeagueGolden, TheCheckIsTheCommonCrc32) {
    EXPECT_EQ(crc32("123456789"), 0xCBF43926u);
    EXPECT_EQ(crc32(""), 0u);
}

TEST(LeagueGolden, APacketIsWrittenAndReadByteForByte) {
    const std::string name = packetFileName(kAnn, 17);
    EXPECT_EQ(name, "zv21-1-101-0-17.zlp");
    const std::string bytes = golden(name);
    ASSERT_FALSE(bytes.empty()) << "golden/" << name;
    EXPECT_EQ(serialisePacket(goldenPacket()), bytes);
    PacketReading read = parsePacket(bytes);
    ASSERT_TRUE(read.ok) << read.fault;
    EXPECT_EQ(read.packet, goldenPacket());
}

TEST(LeagueGolden, ATableIsWrittenAndReadByteForByte) {
    const std::string bytes = golden("ZORVANE.LEA");
    ASSERT_FALSE(bytes.empty()) << "golden/ZORVANE.LEA";
    TempFolder folder;
    const std::string path = leagueTablePath(folder.dir());
    ASSERT_EQ(saveLeagueTable(path, goldenTable()), 0);
    EXPECT_EQ(readBytes(path), bytes);

    LeagueTable read;
    ASSERT_EQ(
        loadLeagueTable(std::string(ZORVANE_SOURCE_DIR) + "/tests/league/golden/ZORVANE.LEA", read),
        0);
    EXPECT_EQ(read, goldenTable());
}

}  // namespace
}  // namespace zorvane
