// --league-import: the secure inbound's packets into ZORVANE.LEA. The table
// is replaced once, before any packet leaves the inbound: a crash before
// the replace leaves the old table and every packet for the next run; one
// after it leaves the new table, and the packets it took are copies then.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "files/file_names.h"
#include "host/shared_file.h"
#include "league/league_commands.h"
#include "league/league_merge.h"
#include "league/league_packet.h"
#include "league/league_table_access.h"

namespace zorvane {

namespace {

// More wait for the next run; a flood cannot make one run endless.
constexpr std::size_t kMaxPacketsPerRun = 1000;

// The folders packets are taken from: the secure inbound, or on a hub with
// member inboxes each member's own.
struct Inbox {
    std::string folder;
    std::optional<FtnAddress> owner;
};

std::vector<Inbox> inboxes(const LeagueSettings& s) {
    if (s.memberInboxes.empty()) return {{s.secureInbound, std::nullopt}};
    std::vector<Inbox> boxes;
    for (const FtnAddress& member : s.members)
        boxes.push_back({s.memberInboxes + "/" + addressInFileName(member), member});
    return boxes;
}

// Adds the packet files of inbox to found, in name order, up to the limit.
// A member's inbox that is not there yet holds nothing.
bool findPackets(const Inbox& inbox, std::vector<std::pair<Inbox, std::string>>& found,
                 std::string& error) {
    DIR* dir = ::opendir(inbox.folder.c_str());
    if (dir == nullptr) {
        if (errno == ENOENT && inbox.owner) return true;
        error = "cannot read the inbound " + inbox.folder + ": " + std::strerror(errno);
        return false;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir))
        if (isPacketFileName(entry->d_name)) names.emplace_back(entry->d_name);
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    for (std::string& name : names)
        if (found.size() < kMaxPacketsPerRun) found.emplace_back(inbox, std::move(name));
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

// Into bad/ under its own name, or with ".1", ".2" when a packet of that
// name is already there: link and unlink never replace a file.
int moveToBad(const std::string& inbound, const std::string& name, std::string& where) {
    std::string bad = inbound + "/bad";
    if (::mkdir(bad.c_str(), 0770) != 0 && errno != EEXIST) return errno;
    std::string from = inbound + "/" + name;
    for (int n = 0; n < 100; ++n) {
        where = bad + "/" + name + (n == 0 ? "" : "." + std::to_string(n));
        if (::link(from.c_str(), where.c_str()) == 0)
            return ::unlink(from.c_str()) == 0 ? 0 : errno;
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

// A file name as the log may carry it: whoever sent it chose it.
std::string shownName(std::string name) {
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return name;
}

void settle(const LeagueRun& run, const std::string& inbound, const std::string& name,
            const Judgement& j) {
    std::string packet = "league packet " + shownName(name);
    if (j.taken) {
        ::unlink((inbound + "/" + name).c_str());
        run.log(packet + " taken: sequence " + std::to_string(j.sequence) + " of " +
                formatFtnAddress(j.origin) + ", " + std::to_string(j.entries) + " scores");
        return;
    }
    std::string where;
    int result = moveToBad(inbound, name, where);
    run.log(packet + " refused (" + j.reason + "); " +
            (result == 0 ? "moved to " + shownName(where)
                         : std::string("cannot move it to bad/: ") + std::strerror(result)));
}

}  // namespace

int importLeague(const LeagueRun& run, std::string& error) {
    const LeagueSettings& s = run.settings;
    FileLock lock(scoreLockPath(run.dataDirectory));
    LeagueTable table;
    if (!lockedForLeague(lock, run.dataDirectory, error) ||
        !openLeagueTable(run.dataDirectory, s, table, error))
        return 1;
    std::vector<std::pair<Inbox, std::string>> found;
    for (const Inbox& inbox : inboxes(s))
        if (!findPackets(inbox, found, error)) return 1;
    std::vector<Arrival> arrivals;
    for (const auto& [inbox, name] : found)
        arrivals.push_back({name, readPacketFile(inbox.folder + "/" + name), inbox.owner});
    LeagueTable before = table;
    std::vector<Judgement> judgements = takePackets(table, s, arrivals);
    if (table != before) {
        std::string path = leagueTablePath(run.dataDirectory);
        if (int result = saveLeagueTable(path, table); result != 0) {
            // Every packet stays in the inbound for the next run.
            error = "cannot rewrite " + path + ": " + std::strerror(result);
            return 1;
        }
    }
    for (std::size_t i = 0; i < found.size(); ++i)
        settle(run, found[i].first.folder, found[i].second, judgements[i]);
    return 0;
}

}  // namespace zorvane
