// A league packet: what one system sends another through the mailer. A
// member sends its ten best ("scores"), the hub sends the league's ten best
// back ("table"). Text, at most 4 KiB:
//
//   ZORVANE LEAGUE PACKET 1
//   League: Fruit League
//   Origin: 21:1/101
//   Sequence: 17
//   Kind: scores
//   Entry: 1250<TAB>21:1/101<TAB>Tarn Hollow BBS<TAB>Ann Example
//   Check: 1A2B3C4D
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "league/league_text.h"

namespace zorvane {

inline constexpr std::size_t kMaxPacketSize = 4096;
inline constexpr int kPacketVersion = 1;

enum class PacketKind { Scores, Table };

struct LeaguePacket {
    std::string league;
    FtnAddress origin;
    // Counts up with every packet the origin sends; one already seen is a
    // duplicate or a replay.
    uint32_t sequence = 0;
    PacketKind kind = PacketKind::Scores;
    std::vector<LeagueEntry> entries;  // at most ten, best first
    bool operator==(const LeaguePacket&) const = default;
};

std::string serialisePacket(const LeaguePacket& packet);

// The packet, or why the bytes are not one (a short reason for the log).
struct PacketReading {
    bool ok = false;
    LeaguePacket packet;
    std::string fault;
};
PacketReading parsePacket(std::string_view bytes);

// "21-1-101-0": an address as a file name may carry it.
std::string addressInFileName(const FtnAddress& address);
// The file name a packet travels under, unique per origin and sequence:
// "zv21-1-101-0-17.zlp".
std::string packetFileName(const FtnAddress& origin, uint32_t sequence);
// Whether a file in an inbound is one of ours to judge.
bool isPacketFileName(std::string_view name);

}  // namespace zorvane
