// League packets and addresses: written and read back, and every damaged,
// cut-off or foreign packet refused with a reason.
#include "league/league_packet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zorvane {
namespace {

const FtnAddress kMember{21, 1, 101, 0};

LeaguePacket samplePacket() {
    LeaguePacket p;
    p.league = "Fruit League";
    p.origin = kMember;
    p.sequence = 17;
    p.kind = PacketKind::Scores;
    p.entries = {{1250, kMember, "Tarn Hollow BBS", "Ann Example"},
                 {-3, kMember, "Tarn Hollow BBS",
                  "\xC7"
                  "cole @X4F %s"}};
    return p;
}

// Rewrites the body and seals it again, so that only the change is wrong.
std::string resealed(std::string text, const std::string& from, const std::string& to) {
    std::string body = text.substr(0, text.rfind("Check: "));
    std::size_t at = body.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    body.replace(at, from.size(), to);
    return sealLeagueText(body);
}

TEST(LeagueAddress, ParsesStrictlyAndWritesBack) {
    struct Case {
        const char* text;
        bool ok;
    };
    for (const Case& c : std::vector<Case>{{"21:1/100", true},
                                           {"1:0/0.65535", true},
                                           {"21:1/100.0", true},
                                           {"0:1/1", false},
                                           {"21:1/65536", false},
                                           {"21:1", false},
                                           {"21:1/100@fsxnet", false},
                                           {" 21:1/100", false},
                                           {"21:-1/100", false},
                                           {"21:1/100.", false},
                                           {"", false}}) {
        std::optional<FtnAddress> a = parseFtnAddress(c.text);
        EXPECT_EQ(a.has_value(), c.ok) << c.text;
    }
    EXPECT_EQ(formatFtnAddress(*parseFtnAddress("2:5020/999.1")), "2:5020/999.1");
    EXPECT_EQ(formatFtnAddress(*parseFtnAddress("21:1/100.0")), "21:1/100");
}

TEST(LeaguePacket, ReadsBackWhatWasWritten) {
    LeaguePacket p = samplePacket();
    std::string text = serialisePacket(p);
    EXPECT_EQ(text.substr(0, text.find("Entry")),
              "ZORVANE LEAGUE PACKET 1\nLeague: Fruit League\nOrigin: 21:1/101\n"
              "Sequence: 17\nKind: scores\n");
    PacketReading r = parsePacket(text);
    ASSERT_TRUE(r.ok) << r.fault;
    EXPECT_EQ(r.packet.league, p.league);
    EXPECT_EQ(r.packet.origin, p.origin);
    EXPECT_EQ(r.packet.sequence, 17u);
    EXPECT_EQ(r.packet.entries, p.entries);
}

TEST(LeaguePacket, AMembersC1ControlsArriveAsQuestionMarks) {
    // An older door's member, or a hostile one: CSI and OSC in a name or a
    // BBS name never reach this BBS's table, and so no other BBS either.
    std::string text = resealed(serialisePacket(samplePacket()), "Ann Example",
                                "Ann\x9b"
                                "2J\x9d"
                                "0;x");
    text = resealed(text, "Tarn Hollow BBS\tAnn", "Tarn\x9bHollow BBS\tAnn");
    PacketReading r = parsePacket(text);
    ASSERT_TRUE(r.ok) << r.fault;
    EXPECT_EQ(r.packet.entries[0].name, "Ann?2J?0;x");
    EXPECT_EQ(r.packet.entries[0].bbs, "Tarn?Hollow BBS");
    EXPECT_EQ(r.packet.entries[1].name, samplePacket().entries[1].name) << "PC letters stay";
}

TEST(LeaguePacket, EveryCutOffPrefixIsRefused) {
    std::string text = serialisePacket(samplePacket());
    for (std::size_t n = 0; n < text.size(); ++n)
        EXPECT_FALSE(parsePacket(text.substr(0, n)).ok) << n << " bytes";
}

TEST(LeaguePacket, EveryFlippedBitIsRefused) {
    std::string text = serialisePacket(samplePacket());
    for (std::size_t i = 0; i < text.size(); ++i) {
        for (int bit = 0; bit < 8; ++bit) {
            std::string damaged = text;
            damaged[i] = static_cast<char>(damaged[i] ^ (1 << bit));
            ASSERT_FALSE(parsePacket(damaged).ok) << "byte " << i << " bit " << bit;
        }
    }
}

TEST(LeaguePacket, RefusesWhatOurWriterWouldNotWrite) {
    std::string good = serialisePacket(samplePacket());
    std::string elevenEntries = good.substr(0, good.find("Entry"));
    for (int i = 0; i < 11; ++i) elevenEntries += "Entry: 5\t21:1/101\tB\tN\n";
    struct Case {
        const char* what;
        std::string bytes;
        const char* fault;
    };
    std::vector<Case> cases{
        {"oversized", good + std::string(4096, 'x'), "larger than 4096 bytes"},
        {"another format", "PK\x03\x04 zip", "not a league packet"},
        {"a later version", resealed(good, "PACKET 1", "PACKET 2"), "version 2 is not understood"},
        {"a version with junk", resealed(good, "PACKET 1", "PACKET 1\x1b[2J"),
         "a version that is not understood"},
        {"no check line", good.substr(0, good.rfind("Check: ")), "damaged"},
        {"data after the check", good + "Entry: 9\t21:1/101\tB\tN\n", "damaged"},
        {"empty league", resealed(good, "League: Fruit League", "League: "), "no league name"},
        {"domain in origin", resealed(good, "Origin: 21:1/101", "Origin: 21:1/101@x"),
         "no origin address"},
        {"sequence 0", resealed(good, "Sequence: 17", "Sequence: 0"), "no sequence number"},
        {"sequence 2^32", resealed(good, "Sequence: 17", "Sequence: 4294967296"),
         "no sequence number"},
        {"sequence +17", resealed(good, "Sequence: 17", "Sequence: +17"), "no sequence number"},
        {"kind", resealed(good, "Kind: scores", "Kind: Scores"), "no kind"},
        {"score too big", resealed(good, "Entry: 1250", "Entry: 32768"), "an entry"},
        {"score 0100", resealed(good, "Entry: 1250", "Entry: 01250"), "an entry"},
        {"escape in a name", resealed(good, "Ann Example", "Ann\x1b[2JExample"), "an entry"},
        {"a fifth field", resealed(good, "Ann Example", "Ann\tExample"), "an entry"},
        {"a name too long", resealed(good, "Ann Example", std::string(50, 'A')), "an entry"},
        {"a CR line end", resealed(good, "Kind: scores\n", "Kind: scores\r\n"), "no kind"},
        {"out of order", resealed(good, "Entry: -3", "Entry: 9999"), "entries out of order"},
        {"eleven entries", sealLeagueText(elevenEntries), "more than ten entries"},
        {"another system's entry", resealed(good, "1250\t21:1/101", "1250\t21:1/102"),
         "an entry of another system"},
        {"an unknown line", resealed(good, "Kind: scores\n", "Kind: scores\nBonus: 9\n"),
         "a line that is not understood"},
    };
    for (const Case& c : cases) {
        PacketReading r = parsePacket(c.bytes);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_EQ(r.fault.substr(0, std::string(c.fault).size()), c.fault) << c.what;
    }
}

TEST(LeaguePacket, TablePacketsCarryEverySystemsEntries) {
    LeaguePacket p = samplePacket();
    p.kind = PacketKind::Table;
    p.entries.insert(p.entries.begin() + 1, {700, {21, 1, 102, 0}, "Other BBS", "Bo"});
    PacketReading r = parsePacket(serialisePacket(p));
    ASSERT_TRUE(r.ok) << r.fault;
    EXPECT_EQ(r.packet.entries, p.entries);
}

TEST(LeaguePacket, FileNamesAreOursAndUnique) {
    EXPECT_EQ(packetFileName(kMember, 17), "zv21-1-101-0-17.zlp");
    EXPECT_TRUE(isPacketFileName("zv21-1-101-0-17.zlp"));
    EXPECT_TRUE(isPacketFileName("ZV21-1-101-0-17.ZLP"));
    for (const char* other : {"0000abcd.pkt", ".zlp", ".hidden.zlp", "zv1.zlp.tmp", "x.zl"})
        EXPECT_FALSE(isPacketFileName(other)) << other;
}

}  // namespace
}  // namespace zorvane
