// --league-import: the inbound's packets into ZORVANE.LEA. The table is
// replaced once, before any packet leaves the inbound: a crash before the
// replace leaves the old table and every packet for the next run; one
// after it leaves the new table, and the packets it took are copies then.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "files/file_names.h"
#include "host/caller_name.h"
#include "host/file_lock.h"
#include "league/league_commands.h"
#include "league/league_merge.h"
#include "league/league_packet.h"
#include "league/league_table_access.h"
#include "league/refused_packets.h"

namespace zorvane {

namespace {

// Packets judged per inbox and run: more wait for the next run, so a flood
// from one member makes neither the run endless nor anyone else wait.
constexpr std::size_t kMaxPacketsPerInbox = 100;

// A folder packets are taken from: the secure inbound, or on a hub each
// member's own inbox.
struct Inbox {
    std::string folder;
    std::optional<FtnAddress> owner;
    std::unique_ptr<BadFolder> bad;
    std::size_t waiting = 0;  // packets past the limit
};

uint32_t newestSequence(std::time_t now) {
    constexpr uint64_t kLast = std::numeric_limits<uint32_t>::max();
    if (now <= 0) return kLast;
    return static_cast<uint32_t>(
        std::min<uint64_t>(kLast, static_cast<uint64_t>(now) + kClockLeadSeconds));
}

std::vector<Inbox> inboxes(const LeagueSettings& s) {
    std::vector<Inbox> boxes;
    if (s.memberInboxes.empty()) {
        boxes.push_back({s.secureInbound, std::nullopt, nullptr});
        return boxes;
    }
    for (const FtnAddress& member : s.members)
        boxes.push_back({s.memberInboxes + "/" + addressInFileName(member), member, nullptr});
    return boxes;
}

// A packet file in an inbox: its name and which file it is, so one left
// in the inbound is known again even if another takes its name.
struct Found {
    Inbox* inbox;
    std::string name;
    std::string identity;
};

std::string fileIdentity(const struct stat& st) {
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" +
           std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) + ":" +
           std::to_string(st.st_mtim.tv_nsec);
}

// The packet files of inbox, in name order. A member's inbox that is not
// there yet holds nothing.
bool listPackets(Inbox& inbox, std::vector<Found>& found, std::string& error) {
    DIR* dir = ::opendir(inbox.folder.c_str());
    if (dir == nullptr) {
        if (errno == ENOENT && inbox.owner) return true;
        error = "cannot read the inbound " + inbox.folder + ": " + std::strerror(errno);
        return false;
    }
    std::vector<std::string> names;
    // readdir() says both "the end" and "failed" with nullptr; only errno
    // tells them apart, and a failure must not pass for an empty inbound.
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) break;
        if (isPacketFileName(entry->d_name)) names.emplace_back(entry->d_name);
    }
    if (errno != 0) {
        error = "cannot read the inbound " + inbox.folder + ": " + std::strerror(errno);
        ::closedir(dir);
        return false;
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    for (std::string& name : names) {
        struct stat st {};
        if (::lstat((inbox.folder + "/" + name).c_str(), &st) != 0) continue;
        found.push_back({&inbox, std::move(name), fileIdentity(st)});
    }
    return true;
}

// The bytes of a packet file, one more than a packet may hold so that an
// oversized one is told apart; "" for anything that is not a plain file
// (a link, a folder), which then fails as no packet.
std::string readPacketFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return "";
    struct stat st {};
    std::string bytes;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        bytes.resize(kMaxPacketSize + 1);
        std::size_t got = 0;
        while (got < bytes.size()) {
            ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        bytes.resize(got);
    }
    ::close(fd);
    return bytes;
}

// A file name as the log may carry it: whoever sent it chose it.
std::string shownName(std::string name) {
    for (char& c : name)
        if (isNameControl(static_cast<unsigned char>(c))) c = '?';
    return name;
}

std::string packetLine(const Found& f) {
    return "league packet " + shownName(f.name);
}

// Out of the inbound, or one line that says why it stays. False when it stays.
bool moveOut(const LeagueRun& run, const Found& f, const std::string& said) {
    std::string where;
    int result = f.inbox->bad->take(f.name, where);
    if (result == 0) {
        run.log(said + "; moved to " + shownName(where));
        return true;
    }
    run.log(said + "; cannot move it to bad/ (" + std::strerror(result) + ")");
    return false;
}

// Counts in stuck, and lists in late when it was not known before the
// table was written, each refused packet that stays in the inbound.
void settle(const LeagueRun& run, const Found& f, const Judgement& j, std::size_t& stuck,
            std::vector<std::string>& late) {
    if (j.taken) {
        ::unlink((f.inbox->folder + "/" + f.name).c_str());
        run.log(packetLine(f) + " taken: sequence " + std::to_string(j.sequence) + " of " +
                formatFtnAddress(j.origin) + ", " + std::to_string(j.entries) +
                (j.entries == 1 ? " score" : " scores"));
        return;
    }
    std::string said = packetLine(f) + " refused (" + j.reason + ")";
    if (!f.inbox->bad->usable()) {
        run.log(said + "; left in the inbound and not judged again: " + f.inbox->bad->fault());
        ++stuck;
        return;
    }
    if (!moveOut(run, f, said)) {
        ++stuck;
        late.push_back(f.identity);
    }
}

}  // namespace

int importLeague(const LeagueRun& run, std::string& error) {
    const LeagueSettings& s = run.settings;
    FileLock lock(scoreLockPath(run.dataDirectory));
    LeagueTable table;
    if (!lockedForLeague(lock, run.dataDirectory, error) ||
        !openLeagueTable(run.dataDirectory, s, table, error))
        return 1;
    std::vector<Inbox> boxes = inboxes(s);
    std::vector<Found> found;
    for (Inbox& inbox : boxes)
        if (!listPackets(inbox, found, error)) return 1;

    // Packets left in the inbound before are not judged again; the rest of
    // each inbox up to its limit are.
    std::vector<Found> judged, leftBefore;
    std::vector<std::size_t> counted(boxes.size());
    for (Found& f : found) {
        std::size_t box = static_cast<std::size_t>(f.inbox - boxes.data());
        if (table.left.count(f.identity)) {
            leftBefore.push_back(std::move(f));
        } else if (counted[box] == kMaxPacketsPerInbox) {
            ++f.inbox->waiting;
        } else {
            ++counted[box];
            judged.push_back(std::move(f));
        }
    }
    std::vector<Arrival> arrivals;
    for (const Found& f : judged)
        arrivals.push_back(
            {f.name, readPacketFile(f.inbox->folder + "/" + f.name), f.inbox->owner});
    LeagueTable before = table;
    std::vector<Judgement> judgements = takePackets(table, s, arrivals, newestSequence(run.now));
    // bad/ is made where a packet has to go there, and checked first.
    auto needBad = [](Inbox& inbox) {
        if (!inbox.bad) inbox.bad = std::make_unique<BadFolder>(inbox.folder);
    };
    for (const Found& f : leftBefore) needBad(*f.inbox);
    for (std::size_t i = 0; i < judged.size(); ++i)
        if (!judgements[i].taken) needBad(*judged[i].inbox);
    // What stays in the inbound is remembered with the table it was judged
    // into; what has gone is forgotten.
    table.left.clear();
    auto remember = [&](const Found& f) {
        if (table.left.size() < kMaxLeftPackets) table.left.insert(f.identity);
    };
    for (const Found& f : leftBefore)
        if (!f.inbox->bad->usable()) remember(f);
    for (std::size_t i = 0; i < judged.size(); ++i)
        if (!judgements[i].taken && !judged[i].inbox->bad->usable()) remember(judged[i]);
    if (table != before) {
        std::string path = leagueTablePath(run.dataDirectory);
        if (int result = saveLeagueTable(path, table); result != 0) {
            // Every packet stays in the inbound for the next run.
            error = "cannot rewrite " + path + ": " + std::strerror(result);
            return 1;
        }
    }

    std::size_t stuck = 0, moved = 0;
    std::vector<std::string> late;
    for (std::size_t i = 0; i < judged.size(); ++i)
        settle(run, judged[i], judgements[i], stuck, late);
    for (const Found& f : leftBefore) {
        if (!f.inbox->bad->usable()) continue;
        if (moveOut(run, f, packetLine(f) + ", refused before")) {
            ++moved;
        } else {
            late.push_back(f.identity);
        }
    }
    // A move that failed against every expectation: remembered all the same.
    if (!late.empty()) {
        for (const std::string& identity : late)
            if (table.left.size() < kMaxLeftPackets) table.left.insert(identity);
        saveLeagueTable(leagueTablePath(run.dataDirectory), table);
    }
    for (const Inbox& inbox : boxes)
        if (inbox.waiting != 0)
            run.log(std::to_string(inbox.waiting) + " more league packets in " + inbox.folder +
                    " wait for the next run");
    if (judged.empty() && moved == 0 &&
        std::none_of(boxes.begin(), boxes.end(), [](const Inbox& b) { return b.waiting != 0; }))
        run.log("nothing to import");
    if (stuck != 0) {
        error = std::to_string(stuck) + " refused league packets stay in the inbound (see above)";
        return 1;
    }
    return 0;
}

}  // namespace zorvane
