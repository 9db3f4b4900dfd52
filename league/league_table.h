// ZORVANE.LEA, the league table beside ZORVANE.SCO: the league's ten best,
// each with its BBS, and what the league commands must remember between
// runs. Text in the league format (files/league_text.h), at most 256 KiB:
//
//   ZORVANE LEAGUE TABLE 1
//   League: Fruit League
//   Exported: 17                   the last sequence this system sent
//   Entry: <entry>                 the ten best, best first
//   Accepted: 21:1/101<TAB>9       the last sequence taken from an origin
//   Snapshot: <entry>              hub only: each system's latest ten best
//   Left: 2049:131:70:1766620000:0 a refused packet that could not leave
//                                  its inbound (device, inode, size, mtime)
//   Check: 1A2B3C4D
//
// "Left:" lines came later and are written only when there are some, so a
// table without them is the same file it always was.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "league/league_text.h"

namespace zorvane {

inline constexpr std::size_t kMaxLeagueTableSize = 256 * 1024;
// How many left packets the table remembers; past that, the rest are judged
// again at the next run (still at most a run's limit of them).
inline constexpr std::size_t kMaxLeftPackets = 1000;
inline constexpr std::size_t kMaxFileIdentityLength = 100;

struct LeagueTable {
    std::string league;
    uint32_t exported = 0;
    std::vector<LeagueEntry> best;
    std::map<FtnAddress, uint32_t> accepted;
    std::vector<LeagueEntry> snapshots;
    // Refused packets left in an inbound, by file identity, so that none is
    // judged (and logged) again.
    std::set<std::string> left;
    bool operator==(const LeagueTable&) const = default;
};

// Digits and colons only: what fileIdentity in the import writes.
bool isFileIdentity(std::string_view text);

std::string serialiseLeagueTable(const LeagueTable& table);
// False when the text is not a whole table of ours.
bool parseLeagueTable(std::string_view text, LeagueTable& table);

// Loads path: 0 with the table, ENOENT when there is none yet, EBADMSG for
// a file that is not a table (it is then never overwritten), or the errno.
int loadLeagueTable(const std::string& path, LeagueTable& table);
// Replaces the file whole; 0 or an errno value.
int saveLeagueTable(const std::string& path, const LeagueTable& table);

}  // namespace zorvane
