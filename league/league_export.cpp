// --league-export: this system's packet into the outbound, for the mailer.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <vector>

#include "files/file_names.h"
#include "host/atomic_replace.h"
#include "host/file_lock.h"
#include "host/new_file_owner.h"
#include "host/safe_open.h"
#include "league/bso_outbound.h"
#include "league/league_commands.h"
#include "league/league_merge.h"
#include "league/league_table_access.h"

namespace zorvane {

namespace {

bool readOwnScores(const std::string& dataDirectory, ScoreTable& scores, std::string& error) {
    std::string path = scoreFilePath(dataDirectory);
    std::vector<uint8_t> bytes;
    int result = readWholeFile(path, bytes, ScoreTable::kFileSize);
    // No game played yet: nothing of ours to send, but the hub's table
    // still goes out.
    if (result == ENOENT || result == ENOTDIR) {
        scores = ScoreTable{};
        return true;
    }
    if (result != 0) {
        error = "cannot read " + path + ": " + std::strerror(result);
        return false;
    }
    scores = parseScoreTable(bytes.data(), bytes.size());
    return true;
}

// Works out the packet and reserves its sequence number in ZORVANE.LEA,
// under the score table's lock, which is not held while the mailer's busy
// file is waited for. A number reserved but never sent is given back
// (unsend); one that cannot be leaves a gap, which the receiver does not mind.
bool preparePacket(const LeagueRun& run, LeaguePacket& packet, uint32_t& previous,
                   std::string& error) {
    const LeagueSettings& s = run.settings;
    FileLock lock(scoreLockPath(run.dataDirectory));
    LeagueTable table;
    ScoreTable scores;
    if (!lockedForLeague(lock, run.dataDirectory, error) ||
        !openLeagueTable(run.dataDirectory, s, table, error) ||
        !readOwnScores(run.dataDirectory, scores, error))
        return false;
    constexpr uint64_t kLast = std::numeric_limits<uint32_t>::max();
    uint64_t clock = run.now > 0 && static_cast<uint64_t>(run.now) <= kLast ? run.now : 0;
    uint64_t next = std::max<uint64_t>(uint64_t{table.exported} + 1, clock);
    if (next > kLast) {
        error = "the sequence numbers are used up";
        return false;
    }
    previous = table.exported;
    table.exported = static_cast<uint32_t>(next);
    packet = packetToSend(table, scores, s, table.exported);
    std::string path = leagueTablePath(run.dataDirectory);
    if (int result = saveLeagueTable(path, table); result != 0) {
        error = "cannot rewrite " + path + ": " + std::strerror(result);
        return false;
    }
    return true;
}

// An export that queued nothing: the number it reserved goes back, unless
// another export has taken a later one meanwhile.
void unsend(const LeagueRun& run, uint32_t sequence, uint32_t previous) {
    FileLock lock(scoreLockPath(run.dataDirectory));
    LeagueTable table;
    std::string error;
    if (!lockedForLeague(lock, run.dataDirectory, error) ||
        !openLeagueTable(run.dataDirectory, run.settings, table, error) ||
        table.exported != sequence)
        return;
    table.exported = previous;
    saveLeagueTable(leagueTablePath(run.dataDirectory), table);
}

int makeFolder(const std::string& path) {
    // Run as root, the folder goes to the owner of the one it is made in.
    const int error = makeSharedFolder(path, 0770);
    return error == EEXIST ? 0 : error;
}

// One copy per destination: binkd deletes each after sending it.
bool sendTo(const LeagueRun& run, const LeaguePacket& packet, const std::string& text,
            const FtnAddress& destination, std::string& error) {
    const LeagueSettings& s = run.settings;
    std::string spool = s.outbound + "/zorvane";
    std::string folder = spool + "/to-" + addressInFileName(destination);
    std::string file = folder + "/" + packetFileName(packet.origin, packet.sequence);
    int result = makeFolder(spool);
    if (result == 0) result = makeFolder(folder);
    if (result == 0) result = createAtomically(file, text.data(), text.size());
    if (result != 0) {
        error = "cannot write " + file + ": " + std::strerror(result);
        return false;
    }
    Flavour flavour = s.hub ? Flavour::Hold : Flavour::Normal;
    std::string note;
    int queued =
        queueForSending(s.outbound, s.outboundZone, destination, flavour, file, error, note);
    if (!note.empty()) run.log(note);
    if (queued != 0) {
        ::unlink(file.c_str());
        return false;
    }
    const std::size_t count = packet.entries.size();
    run.log("league packet " + packetFileName(packet.origin, packet.sequence) + " (" +
            std::to_string(count) + (s.hub ? " league" : " own") +
            (count == 1 ? " score" : " scores") + ") queued for " + formatFtnAddress(destination));
    return true;
}

}  // namespace

int exportLeague(const LeagueRun& run, std::string& error) {
    LeaguePacket packet;
    uint32_t previous = 0;
    if (!preparePacket(run, packet, previous, error)) return 1;
    std::string text = serialisePacket(packet);
    const LeagueSettings& s = run.settings;
    std::vector<FtnAddress> destinations = s.hub ? s.members : std::vector{s.hubAddress};
    // A member that cannot be reached now still gets the next table. Each
    // failure is said once: the last is the command's error, which its
    // caller logs.
    std::vector<std::string> failures;
    for (const FtnAddress& destination : destinations) {
        std::string why;
        if (!sendTo(run, packet, text, destination, why))
            failures.push_back("league packet for " + formatFtnAddress(destination) +
                               " not queued: " + why);
    }
    if (failures.empty()) return 0;
    for (std::size_t i = 0; i + 1 < failures.size(); ++i) run.log(failures[i]);
    error = failures.back();
    if (failures.size() == destinations.size()) {
        unsend(run, packet.sequence, previous);
        error += "; sequence " + std::to_string(packet.sequence) + " is not used";
    }
    return 1;
}

}  // namespace zorvane
