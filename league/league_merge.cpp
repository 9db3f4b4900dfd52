// The league's merge rules. Every step is a pure function of the table and
// the packets, so an import that is run again over the same packets (after
// a crash, say) comes to the same table.
#include "league/league_merge.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "host/caller_name.h"

namespace zorvane {

namespace {

Judgement refuse(Judgement judgement, std::string reason) {
    judgement.reason = std::move(reason);
    return judgement;
}

// Checks what needs only the settings; the sequence is judged in order.
Judgement screen(const LeagueSettings& settings, const PacketReading& reading,
                 const std::optional<FtnAddress>& box) {
    Judgement j;
    if (!reading.ok) return refuse(j, reading.fault);
    const LeaguePacket& p = reading.packet;
    j.origin = p.origin;
    j.sequence = p.sequence;
    j.entries = p.entries.size();
    if (p.league != settings.league) return refuse(j, "for another league");
    if (!settings.sendsToUs(p.origin))
        return refuse(j, "from " + formatFtnAddress(p.origin) + ", which the settings do not name");
    if (box && p.origin != *box)
        return refuse(j, "from " + formatFtnAddress(p.origin) + " but in the inbox of " +
                             formatFtnAddress(*box));
    PacketKind expected = settings.hub ? PacketKind::Scores : PacketKind::Table;
    if (p.kind != expected)
        return refuse(j, settings.hub ? "a league table, and the hub makes its own"
                                      : "scores, which only the hub takes");
    return j;
}

// The hub: origin's snapshot becomes entries, and the ten best are ranked
// again over every system's snapshot.
void setSnapshot(LeagueTable& table, const FtnAddress& origin, std::vector<LeagueEntry> entries) {
    std::erase_if(table.snapshots, [&](const LeagueEntry& e) { return e.origin == origin; });
    for (LeagueEntry& entry : entries) entry.origin = origin;
    // Kept in address order, so the file does not depend on arrival order.
    auto at = std::find_if(table.snapshots.begin(), table.snapshots.end(),
                           [&](const LeagueEntry& e) { return origin < e.origin; });
    table.snapshots.insert(at, entries.begin(), entries.end());
    table.best = rankLeague(table.snapshots);
}

}  // namespace

std::vector<LeagueEntry> rankLeague(std::vector<LeagueEntry> entries) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const LeagueEntry& a, const LeagueEntry& b) {
                         if (a.score != b.score) return a.score > b.score;
                         return a.origin < b.origin;
                     });
    if (entries.size() > kLeaguePlaces) entries.resize(kLeaguePlaces);
    return entries;
}

std::vector<LeagueEntry> ownEntries(const ScoreTable& scores, const LeagueSettings& settings) {
    std::vector<LeagueEntry> entries;
    for (int i = 0; i < ScoreTable::kPlaces; ++i) {
        std::string name(scores.names[i], ::strnlen(scores.names[i], ScoreTable::kNameSize));
        if (scores.scores[i] == 0 && name == "Ormlecke") continue;
        for (char& c : name)
            if (isNameControl(static_cast<unsigned char>(c))) c = '?';
        if (name.empty() || name.size() > kMaxCallerNameLength) continue;
        entries.push_back({scores.scores[i], settings.address, settings.bbsName, name});
    }
    // A table another program wrote may be out of order; a packet may not.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const LeagueEntry& a, const LeagueEntry& b) { return a.score > b.score; });
    return entries;
}

LeaguePacket packetToSend(LeagueTable& table, const ScoreTable& own, const LeagueSettings& settings,
                          uint32_t sequence) {
    LeaguePacket packet{settings.league, settings.address, sequence, PacketKind::Scores,
                        ownEntries(own, settings)};
    if (settings.hub) {
        setSnapshot(table, settings.address, std::move(packet.entries));
        packet.kind = PacketKind::Table;
        packet.entries = table.best;
    }
    return packet;
}

std::vector<Judgement> takePackets(LeagueTable& table, const LeagueSettings& settings,
                                   const std::vector<Arrival>& arrivals, uint32_t newest) {
    std::vector<Judgement> judgements;
    std::vector<PacketReading> readings;
    for (const Arrival& arrival : arrivals) {
        readings.push_back(parsePacket(arrival.bytes));
        judgements.push_back(screen(settings, readings.back(), arrival.box));
    }
    std::vector<std::size_t> order(arrivals.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const Judgement& x = judgements[a];
        const Judgement& y = judgements[b];
        if (x.origin != y.origin) return x.origin < y.origin;
        return x.sequence < y.sequence;
    });
    for (std::size_t i : order) {
        Judgement& j = judgements[i];
        if (!j.reason.empty()) continue;
        if (j.sequence > newest) {
            j.reason = "sequence " + std::to_string(j.sequence) + " of " +
                       formatFtnAddress(j.origin) + " is past any its sender can have reached (" +
                       std::to_string(newest) + " by this system's clock)";
            continue;
        }
        auto last = table.accepted.find(j.origin);
        if (last != table.accepted.end() && j.sequence <= last->second) {
            j.reason = "sequence " + std::to_string(j.sequence) + " of " +
                       formatFtnAddress(j.origin) + " was already taken (the last was " +
                       std::to_string(last->second) + "): a copy or a replay";
            continue;
        }
        LeaguePacket& p = readings[i].packet;
        table.accepted[p.origin] = p.sequence;
        if (settings.hub) {
            setSnapshot(table, p.origin, std::move(p.entries));
        } else {
            table.best = std::move(p.entries);
        }
        j.taken = true;
    }
    return judgements;
}

}  // namespace zorvane
