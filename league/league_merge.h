// The one place where the league's standings are decided, without touching
// a file: the hub keeps each system's latest ten best, its own among them,
// and ranks them all; a member takes the hub's latest table as the league's.
#pragma once

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "files/score_table.h"
#include "league/league_packet.h"
#include "league/league_settings.h"
#include "league/league_table.h"

namespace zorvane {

// The ten best of entries: higher score first; equal scores by origin, and
// within one system in the order given (its own table's order).
std::vector<LeagueEntry> rankLeague(std::vector<LeagueEntry> entries);

// The BBS's own scores as league entries: the default table's "Ormlecke"
// places are left out, and bytes a packet may not carry become '?'.
std::vector<LeagueEntry> ownEntries(const ScoreTable& scores, const LeagueSettings& settings);

// What this system sends at an export, and what that does to the
// standings: the hub's own ten best join the league as a member's do (its
// snapshot replaced, every system ranked again), and the league's ten best
// go out; a member sends its own ten best and leaves the standings to the
// hub's tables.
LeaguePacket packetToSend(LeagueTable& table, const ScoreTable& own, const LeagueSettings& settings,
                          uint32_t sequence);

// A packet file found in the inbound, and what became of it.
struct Arrival {
    std::string file;
    std::string bytes;
    // The member whose own inbox (binkd's ibox for it) the file came from:
    // the packet must then be that member's.
    std::optional<FtnAddress> box = std::nullopt;
};
struct Judgement {
    bool taken = false;
    std::string reason;  // why not, for the log
    FtnAddress origin;   // what the packet claims, when it could be read
    uint32_t sequence = 0;
    std::size_t entries = 0;
};

// Judges every arrival against the settings and the table, and takes the
// good ones into the table, each origin's oldest first, so packets that
// queued up while a system did not poll count whatever order they come in.
// A sequence number already taken from that origin (a copy, a replay, or
// a packet older than one already taken) changes nothing, and neither does
// one above newest, which no honest sender can have reached yet (it would
// shut the real sender out). One judgement per arrival, in the arrivals'
// order.
std::vector<Judgement> takePackets(LeagueTable& table, const LeagueSettings& settings,
                                   const std::vector<Arrival>& arrivals,
                                   uint32_t newest = std::numeric_limits<uint32_t>::max());

// How far ahead of this system's clock a sender's clock may run: newest is
// the clock plus this.
inline constexpr uint32_t kClockLeadSeconds = 24 * 60 * 60;

}  // namespace zorvane
