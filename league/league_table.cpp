// Reading and writing ZORVANE.LEA. Its readers and writers hold ZORVANE.LCK,
// the score table's lock, so none meets a half-written table.
#include "league/league_table.h"

#include <cerrno>
#include <vector>

#include "host/atomic_replace.h"
#include "host/safe_open.h"

namespace zorvane {

namespace {

constexpr std::string_view kMagic = "ZORVANE LEAGUE TABLE 1";

bool readEntries(LeagueLines& lines, std::string_view key, std::vector<LeagueEntry>& out) {
    while (std::optional<std::string_view> text = lines.value(key)) {
        std::optional<LeagueEntry> entry = parseLeagueEntry(*text);
        if (!entry) return false;
        out.push_back(std::move(*entry));
    }
    return true;
}

}  // namespace

bool isFileIdentity(std::string_view text) {
    return !text.empty() && text.size() <= kMaxFileIdentityLength &&
           text.find_first_not_of("0123456789:") == std::string_view::npos;
}

std::string serialiseLeagueTable(const LeagueTable& table) {
    std::string body = std::string(kMagic) + "\n";
    body += "League: " + table.league + "\n";
    body += "Exported: " + std::to_string(table.exported) + "\n";
    for (const LeagueEntry& entry : table.best) body += "Entry: " + formatLeagueEntry(entry) + "\n";
    for (const auto& [origin, sequence] : table.accepted)
        body += "Accepted: " + formatFtnAddress(origin) + "\t" + std::to_string(sequence) + "\n";
    for (const LeagueEntry& entry : table.snapshots)
        body += "Snapshot: " + formatLeagueEntry(entry) + "\n";
    for (const std::string& identity : table.left) body += "Left: " + identity + "\n";
    return sealLeagueText(std::move(body));
}

bool parseLeagueTable(std::string_view text, LeagueTable& table) {
    std::optional<std::string_view> body = unsealLeagueText(text);
    if (!body) return false;
    LeagueLines lines(*body);
    LeagueTable t;
    if (lines.line() != kMagic) return false;
    std::optional<std::string_view> league = lines.value("League");
    std::optional<std::string_view> exported = lines.value("Exported");
    std::optional<uint32_t> sequence = exported ? parseSequence(*exported) : std::nullopt;
    if (!league || !isLeagueText(*league, kMaxLeagueNameLength) || !sequence) return false;
    t.league = std::string(*league);
    t.exported = *sequence;
    if (!readEntries(lines, "Entry", t.best) || t.best.size() > kLeaguePlaces) return false;
    while (std::optional<std::string_view> accepted = lines.value("Accepted")) {
        std::size_t tab = accepted->find('\t');
        if (tab == std::string_view::npos) return false;
        std::optional<FtnAddress> origin = parseFtnAddress(accepted->substr(0, tab));
        std::optional<uint32_t> last = parseSequence(accepted->substr(tab + 1));
        if (!origin || !last || !t.accepted.emplace(*origin, *last).second) return false;
    }
    if (!readEntries(lines, "Snapshot", t.snapshots)) return false;
    while (std::optional<std::string_view> identity = lines.value("Left")) {
        if (!isFileIdentity(*identity) || !t.left.emplace(*identity).second) return false;
    }
    if (!lines.atEnd()) return false;
    table = std::move(t);
    return true;
}

int loadLeagueTable(const std::string& path, LeagueTable& table) {
    std::vector<uint8_t> bytes;
    // One byte past the limit tells a file that is too large from one that
    // just fits.
    int error = readWholeFile(path, bytes, kMaxLeagueTableSize + 1);
    if (error == ENOTDIR) error = ENOENT;
    if (error != 0) return error;
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (bytes.size() > kMaxLeagueTableSize || !parseLeagueTable(text, table)) return EBADMSG;
    return 0;
}

int saveLeagueTable(const std::string& path, const LeagueTable& table) {
    std::string text = serialiseLeagueTable(table);
    return replaceAtomically(path, text.data(), text.size());
}

}  // namespace zorvane
