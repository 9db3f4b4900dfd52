// --check: reads the setup as a visit would and says what it finds, so a
// sysop learns of a fault before a caller does. Exit 0 when a visit would
// start and keep what it records, 1 when not.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bulletin/bulletin_settings.h"
#include "files/file_names.h"
#include "files/ini_reader.h"
#include "files/machine_config.h"
#include "files/score_table.h"
#include "host/flock_holders.h"
#include "host/process_account.h"
#include "host/safe_open.h"
#include "league/ftn_address.h"
#include "league/league_settings.h"
#include "setup/drop_file.h"
#include "setup/held_from_before.h"
#include "setup/member_list.h"
#include "setup/setup_probe.h"
#include "sysop/sysop_commands.h"
#include "sysop/sysop_text.h"

namespace zorvane::door {

namespace {

// The game keeps the first five characters of each value.
constexpr std::size_t kValueLength = 5;

struct Report {
    std::string out;
    int faults = 0;    // a visit would not start
    int unsaved = 0;   // a visit would start, but lose what it records
    int bulletin = 0;  // a visit would keep its score, but no bulletin shows it
    int league = 0;    // a visit would keep its score, but the league would not carry it

    void line(const std::string& text) { out += text + "\n"; }
    void fault(const std::string& text) {
        ++faults;
        line("  fault: " + text);
    }
    void loss(const std::string& text) {
        ++unsaved;
        line("  fault: " + text);
    }
    void bulletinFault(const std::string& text) {
        ++bulletin;
        line("  fault: " + text);
    }
    void leagueFault(const std::string& text) {
        ++league;
        line("  fault: " + text);
    }
    void note(const std::string& text) { line("  note: " + text); }
    int total() const { return faults + unsaved + bulletin + league; }
};

// "bbs:bbs": this process's user and group, the ones a door run like this
// one has, for the fix of a file they cannot use.
std::string ownAccount() {
    const passwd* pw = ::getpwuid(::geteuid());
    const group* gr = ::getgrgid(::getegid());
    return (pw != nullptr ? std::string(pw->pw_name) : std::to_string(::geteuid())) + ":" +
           (gr != nullptr ? std::string(gr->gr_name) : std::to_string(::getegid()));
}

std::string fixFor(const std::string& path) {
    return "; fix: chown " + ownAccount() + " " + path + " && chmod 660 " + path;
}

// 0 when path is missing or opens as the door opens it, else the errno.
int openError(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return 0;
    }
    // A missing directory is the directory's fault, said once above.
    return errno == ENOENT || errno == ENOTDIR ? 0 : errno;
}

bool writableDirectory(const std::string& dir) {
    return ::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

// A file the door opens for writing (or, for a lock, reading): one fault
// line, with what is lost and the fix, when it cannot.
void checkShared(Report& report, const std::string& path, int flags, const char* lost) {
    if (const int error = openError(path, flags); error != 0)
        report.loss("cannot open " + path + " (" + sharedFileError(error) + "): " + lost +
                    fixFor(path));
}

// A lock file that another account holds through a descriptor from before
// its bits were tightened: that account keeps the lock for good, and every
// door gives up waiting for it. Judged as a node claim judges a node lock;
// only here is /proc/locks read for ZORVANE.LCK, once.
void checkHeldFromBefore(Report& report, const std::string& path, const char* lost) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    const bool busy = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                      ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);  // lets go of a lock it took
    if (!busy) return;
    const std::vector<pid_t> holders = FlockHolders::read().of(st);
    if (!heldOnlyFromBefore(holders, st)) return;
    const std::optional<ProcessAccount> account = processAccount(holders.front());
    report.loss(path + " is held by process " + std::to_string(holders.front()) + " of uid " +
                (account ? std::to_string(account->uid) : std::string("unknown")) +
                ", which the file's bits now shut out: it opened the file before they were "
                "tightened and keeps the lock, so " +
                lost + "; fix: rm " + path +
                " while no caller is playing (the door makes it anew), or end that process");
}

std::string quoted(std::string_view value) {
    return "'" + shownText(value) + "'";
}

// What the game makes of a number: atoi of the first five characters,
// clamped to 16 bits. Says how it got there when that is not plain.
std::string numberNote(std::string_view raw, std::string_view cut, int16_t value) {
    std::string notes;
    if (raw.size() > kValueLength) notes = quoted(raw) + " is cut to 5 characters; ";
    if (cut.empty()) return "empty";
    const std::size_t at = cut[0] == '+' || cut[0] == '-' ? 1 : 0;
    const std::size_t digits = cut.find_first_not_of("0123456789", at);
    const std::size_t end = digits == std::string_view::npos ? cut.size() : digits;
    const long plain = std::atol(std::string(cut).c_str());
    if (end == at)
        notes += quoted(cut) + " is not a number; ";
    else if (end < cut.size())
        notes +=
            "only the leading " + quoted(cut.substr(0, end)) + " of " + quoted(cut) + " is read; ";
    if (plain != value) notes += quoted(cut) + " is beyond the 16-bit range; ";
    if (!notes.empty()) notes.resize(notes.size() - 2);
    return notes;
}

void checkKey(Report& report, const std::string& path, const char* key, bool flag) {
    const std::optional<std::string> raw = readIniValue(path, key);
    const std::string cut = raw ? raw->substr(0, kValueLength) : "";
    std::string shown, why;
    if (flag) {
        // The game switches a setting on only for the exact word.
        const bool on = cut == "Yes";
        shown = on ? "on" : "off";
        if (raw && raw->size() > kValueLength) why = quoted(*raw) + " is cut to 5 characters";
        std::string lower = cut;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (!on && lower == "yes") why = "only the exact word Yes switches it on";
    } else {
        const int16_t value = configNumber(cut.c_str());
        shown = std::to_string(value);
        if (raw) why = numberNote(*raw, cut, value);
    }
    if (!raw) why = "absent";
    char row[64];
    std::snprintf(row, sizeof row, "  %-16s= %-6s", key, shown.c_str());
    std::string text = row;
    if (!why.empty()) text += "  note: " + why;
    text.erase(text.find_last_not_of(' ') + 1);
    report.line(text);
}

void checkIni(Report& report, const std::string& moduleDir) {
    const std::string path = settingsPath(moduleDir);
    report.line("Settings " + path);
    if (std::optional<std::string> fault = iniFault(moduleDir)) {
        report.fault(*fault + " (callers are told the sysop installed it wrong)");
        return;
    }
    std::vector<uint8_t> head;
    if (readWholeFile(path, head, kByteOrderMark.size()) == 0 &&
        startsWithByteOrderMark(
            std::string_view(reinterpret_cast<const char*>(head.data()), head.size())))
        report.note("the file opens with a UTF-8 byte-order mark, which is skipped");
    const struct {
        const char* key;
        bool flag;
    } keys[] = {{"OperatingSystem", false}, {"StartCredit", false},  {"MinimumCredit", false},
                {"MaximumCredit", false},   {"MaximumToWin", false}, {"ResetMachine", true},
                {"AliasMode", true}};
    for (const auto& k : keys) checkKey(report, path, k.key, k.flag);
}

void checkDirectory(Report& report, const char* what, const std::string& dir) {
    report.line(std::string(what) + " " + dir);
    if (std::optional<std::string> fault = directoryFault(dir)) report.fault(*fault);
}

void checkScores(Report& report, const std::string& dataDir) {
    const std::string path = scoreFilePath(dataDir);
    std::vector<uint8_t> bytes;
    const int error = readWholeFile(path, bytes, ScoreTable::kFileSize);
    if (error == ENOENT)
        report.note(path + " is not there yet; the first visit makes it");
    else if (error != 0)
        report.loss("cannot read " + path + " (" + sharedFileError(error) +
                    "): visits play but their scores are not saved" + fixFor(path));
    else if (bytes.size() != ScoreTable::kFileSize)
        report.note(path + " holds " + std::to_string(bytes.size()) +
                    " bytes, not 520; the missing places read as empty");
    // A new table is renamed over the old one; only a directory that takes
    // no new file needs the file itself writable.
    if (error == 0 && !writableDirectory(dataDir))
        checkShared(report, path, O_WRONLY | O_NOFOLLOW,
                    "the directory takes no new file and the table cannot be rewritten in place, "
                    "so no score is saved");
    checkShared(report, scoreLockPath(dataDir), O_RDONLY | O_NOFOLLOW,
                "the score table cannot be locked, so no score is saved");
    checkHeldFromBefore(report, scoreLockPath(dataDir), "no score is saved");
}

// The nodes a visit of these options may take: the one given, or every one
// that --node auto tries.
void checkNodeFiles(Report& report, const Options& options) {
    checkShared(report, nodeActivityPath(options.moduleDir), O_WRONLY | O_NOFOLLOW,
                "no node's activity is recorded and --who shows nothing");
    const int last = options.nodeAuto ? options.maxNodes : std::max(options.node, 1);
    for (int node = options.nodeAuto ? 1 : last; node <= last; ++node)
        checkShared(report, nodeLockPath(options.moduleDir, node), O_RDONLY | O_NOFOLLOW,
                    "the node cannot be held, so --node auto and --who cannot see its visit");
    const std::string log = options.logPath();
    checkShared(report, log, O_WRONLY | O_APPEND | (options.logFile ? 0 : O_NOFOLLOW),
                "no visit is logged");
    const std::string logDir = log.substr(0, log.rfind('/') + 1);
    if (options.logFile && !logDir.empty() && ::access(log.c_str(), F_OK) != 0 &&
        !writableDirectory(logDir))
        report.loss("cannot make " + log + " (" + logDir +
                    " takes no new file): no visit is logged; fix: give --log a file in a "
                    "directory the door's user may write");
}

void checkDropFile(Report& report, const Options& options) {
    if (!options.dropFile) return;
    report.line("Drop file " + *options.dropFile);
    std::string error;
    std::optional<int> nodeHint;
    if (options.nodeGiven) nodeHint = options.node;
    const std::optional<DropFile> drop = readDropFile(*options.dropFile, error, nodeHint);
    if (!drop) {
        report.fault(error);
        return;
    }
    report.line("  format " + drop->format + ", real name " + quoted(drop->realName) + ", alias " +
                quoted(drop->alias));
    report.line("  node " + (drop->node ? std::to_string(*drop->node) : std::string("not given")) +
                ", ANSI " + (drop->ansi ? "yes" : "no") + ", minutes left " +
                (drop->minutesLeft ? std::to_string(*drop->minutesLeft) : std::string("no limit")));
    if (!drop->ansi && !options.ansiGiven)
        report.note("this caller has no ANSI: the game says so and ends");
}

// A door server's members: a fault with --rlogin, where a visit needs them;
// otherwise told only when the file is there.
void checkMembers(Report& report, const Options& options) {
    const std::string path = memberListPath(options.moduleDir);
    if (!options.rlogin && !isRegularFile(path)) return;
    report.line("Members " + path);
    MemberList members;
    std::string error;
    if (!loadMemberList(path, members, error)) {
        if (options.rlogin)
            report.fault(error);
        else
            report.note(error);
        return;
    }
    for (const MemberBbs& m : members.members) {
        std::string how = m.secretHash.empty() ? "" : "secret";
        if (!m.addresses.empty())
            how += (how.empty() ? "" : " and ") + std::to_string(m.addresses.size()) +
                   (m.addresses.size() == 1 ? " address" : " addresses");
        report.line("  [" + m.tag + "] " + quoted(m.name) + ", let in by " + how);
    }
}

// The score bulletins: told only where BULLETIN.INI is there, as a visit
// then writes them after each score it places.
void checkBulletins(Report& report, const std::string& moduleDir) {
    const BulletinSettings settings = readBulletinSettings(moduleDir);
    if (!settings.directory && settings.fault.empty()) return;  // no file: no bulletins
    report.line("Bulletins " + bulletinSettingsPath(moduleDir));
    const char* lost = " (the score bulletins are not written)";
    if (!settings.fault.empty()) {
        report.bulletinFault(settings.fault + lost);
        return;
    }
    report.line("  Directory = " + shownText(*settings.directory));
    if (std::optional<std::string> fault = directoryFault(*settings.directory))
        report.bulletinFault(*fault + lost);
}

// The league: told only where LEAGUE.INI is there, read as High Scores and
// the league commands read it, and the mailer's folders it names.
void checkLeague(Report& report, const std::string& moduleDir) {
    const std::string path = leagueSettingsPath(moduleDir);
    LeagueSettings settings;
    std::string why;
    bool missing = false;
    const bool read = readLeagueSettings(path, settings, why, &missing);
    if (missing) return;  // no file: no league
    report.line("League " + path);
    const char* lost = " (no league page, and the league commands refuse to run)";
    if (!read) {
        report.leagueFault(why + lost);
        return;
    }
    report.line("  " + quoted(settings.league) + ", " + (settings.hub ? "hub " : "member ") +
                formatFtnAddress(settings.address) + " " + quoted(settings.bbsName) +
                (settings.hub ? ", " + std::to_string(settings.members.size()) +
                                    (settings.members.size() == 1 ? " member" : " members")
                              : ", hub " + formatFtnAddress(settings.hubAddress)));
    const struct {
        const char* key;
        const std::string& dir;
    } folders[] = {{"Outbound", settings.outbound},
                   {"SecureInbound", settings.secureInbound},
                   {"MemberInboxes", settings.memberInboxes}};
    for (const auto& f : folders) {
        if (f.dir.empty()) continue;
        report.line("  " + std::string(f.key) + " = " + shownText(f.dir));
        if (std::optional<std::string> fault = directoryFault(f.dir))
            report.leagueFault(*fault + " (the league's packets cannot pass there)");
    }
}

}  // namespace

SysopResult checkSetup(const Options& options) {
    Report report;
    // Root opens every file: what it finds says nothing of the door's user.
    if (::geteuid() == 0)
        report.line(
            "warning: run as root, which may use files that the door's user cannot; run "
            "--check as that user (sudo -u USER zorvane ... --check)");
    const std::string dataDir = options.dataDirectory();
    checkDirectory(report, "Module directory", options.moduleDir);
    checkNodeFiles(report, options);
    if (dataDir != options.moduleDir) checkDirectory(report, "Data directory", dataDir);
    checkScores(report, dataDir);
    checkIni(report, options.moduleDir);
    checkDropFile(report, options);
    checkMembers(report, options);
    checkBulletins(report, options.moduleDir);
    checkLeague(report, options.moduleDir);
    const auto count = [](int n) { return std::to_string(n) + (n == 1 ? " fault." : " faults."); };
    if (report.faults != 0)
        report.line("A visit would not start: " + count(report.total()));
    else if (report.unsaved != 0)
        report.line("A visit would start but lose what it records: " +
                    count(report.unsaved + report.bulletin + report.league));
    else if (report.bulletin + report.league != 0)
        report.line(std::string("A visit would start and keep its score, but ") +
                    (report.league == 0     ? "the score bulletins would not show it: "
                     : report.bulletin == 0 ? "the league would not carry it: "
                                            : "neither the score bulletins nor the league "
                                              "would show it: ") +
                    count(report.bulletin + report.league));
    else
        report.line("A visit would start.");
    return {report.total() == 0 ? 0 : 1, report.out, ""};
}

}  // namespace zorvane::door
