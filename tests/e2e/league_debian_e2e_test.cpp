// The league on Debian's own binkd as it ships, set up by the README's
// recipe taken literally: its fenced blocks are run (as root) against a copy
// of Debian's /etc/binkd and /var/spool/ftn for each of a hub and three
// members, binkd runs as Debian's `ftn` over a spool laid out as Debian lays
// it out, and the league commands run as a BBS account of their own, by the
// README's units. One member turns hostile: it floods its inbox at the hub,
// plants a `bad` there, sends packets in another member's name and with a
// sequence number no one can have reached. The honest members' scores
// arrive all the same.
#include <gtest/gtest.h>
#include <pwd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "files/file_names.h"
#include "league/league_packet.h"
#include "league/league_table.h"
#include "tests/e2e/league_e2e_support.h"
#include "tests/support/text_count.h"

namespace zorvane::e2e {
namespace {

namespace fs = std::filesystem;

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The README's fenced blocks by their info string ("sh league-member").
std::map<std::string, std::string> readmeBlocks() {
    std::map<std::string, std::string> blocks;
    std::istringstream in(readText(std::string(ZORVANE_SOURCE_DIR) + "/README.md"));
    std::string line, name, body;
    bool inside = false;
    while (std::getline(in, line)) {
        if (line.rfind("```", 0) == 0) {
            if (inside) blocks[name] = body;
            inside = !inside;
            name = line.substr(3);
            body.clear();
        } else if (inside) {
            body += line + "\n";
        }
    }
    return blocks;
}

// "Key=value" lines of a unit, in order.
std::vector<std::pair<std::string, std::string>> unitLines(const std::string& unit) {
    std::vector<std::pair<std::string, std::string>> lines;
    std::istringstream in(unit);
    std::string line;
    while (std::getline(in, line)) {
        std::size_t eq = line.find('=');
        if (eq != std::string::npos && line[0] != '#' && line[0] != '[')
            lines.emplace_back(line.substr(0, eq), line.substr(eq + 1));
    }
    return lines;
}

std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

Account accountOf(const std::string& user, mode_t umask, const std::vector<std::string>& extra) {
    Account a;
    const passwd* pw = ::getpwnam(user.c_str());
    if (pw == nullptr) return a;
    a.uid = pw->pw_uid;
    a.gid = pw->pw_gid;
    int n = 64;
    a.groups.resize(64);
    ::getgrouplist(user.c_str(), pw->pw_gid, a.groups.data(), &n);
    a.groups.resize(static_cast<std::size_t>(n));
    for (const std::string& g : extra)
        if (const group* gr = ::getgrnam(g.c_str())) a.groups.push_back(gr->gr_gid);
    a.umask = umask;
    return a;
}

int shell(const std::string& script, const std::string& output) {
    return runToEnd({"/bin/sh", "-ec", script}, output);
}

// text with each whole word `word` (not part of a longer name) made `to`.
std::string replaceWord(std::string text, const std::string& word, const std::string& to) {
    auto partOfName = [&](std::size_t at) {
        return at < text.size() && (std::isalnum(static_cast<unsigned char>(text[at])) ||
                                    text[at] == '_' || text[at] == '-');
    };
    for (std::size_t at = 0; (at = text.find(word, at)) != std::string::npos;) {
        if ((at > 0 && partOfName(at - 1)) || partOfName(at + word.size())) {
            at += word.size();
            continue;
        }
        text.replace(at, word.size(), to);
        at += to.size();
    }
    return text;
}

// One system: its copy of Debian's folders under root, and what the test
// changes in the README's text to point there.
struct System {
    std::string name, address, bbs, password, root;
    std::string user;  // the BBS's account
    int port = 0;      // the hub's binkd
    int hubPort = 0;

    std::string box() const { return "21-1-" + address.substr(address.find('/') + 1) + "-0"; }
    std::string games() const { return root + "/var/games/zorvane/"; }
    std::string spool() const { return root + "/var/spool/ftn"; }
    std::string out(const char* what) const { return root + "/" + what + ".txt"; }

    // The README's paths, account and hub address, made this system's.
    std::string local(std::string text) const {
        const std::pair<std::string, std::string> paths[] = {
            {"/etc/binkd/", root + "/etc/binkd/"},
            {"/etc/systemd/system/", root + "/etc/systemd/system/"},
            {"/var/spool/ftn", spool()},
            {"/var/log/binkd", root + "/var/log/binkd"},
            {"/run/ftn", root + "/run/ftn"},
            {"/var/games/zorvane", root + "/var/games/zorvane"},
            {"/usr/games/zorvane", ZORVANE_BINARY},
            {"hub.example.org:24554", "127.0.0.1:" + std::to_string(hubPort)},
        };
        for (const auto& [from, to] : paths)
            for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos;
                 at += to.size())
                text.replace(at, from.size(), to);
        return replaceWord(text, "bbs", user);
    }
    // The README's member block is Ann's: Bo and Mal put in their own.
    std::string asMember(std::string text) const {
        const std::pair<std::string, std::string> own[] = {
            {"21:1/101", address},
            {"PasswordOfMember101", password},
            {"Tarn Hollow BBS", bbs},
        };
        for (const auto& [from, to] : own)
            for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos;
                 at += to.size())
                text.replace(at, from.size(), to);
        return text;
    }
    LeagueTable league() const {
        LeagueTable t;
        loadLeagueTable(leagueTablePath(games()), t);
        return t;
    }
};

// A copy of what Debian's binkd package lays out, paths made the system's.
void layOutDebian(const System& s) {
    for (const char* dir : {"/etc/binkd", "/var/spool/ftn/inb", "/var/spool/ftn/outb",
                            "/var/log/binkd", "/var/games", "/etc/systemd/system"})
        fs::create_directories(s.root + dir);
    writeText(s.root + "/etc/binkd/binkd.cfg", s.local(readText("/etc/binkd/binkd.cfg")));
    writeText(s.root + "/etc/binkd/binkd.inc", readText("/etc/binkd/binkd.inc"));
    std::string r = s.root;
    ASSERT_EQ(
        shell("chmod 0755 " + r + " " + r + "/etc " + r + "/var " + r + "/var/spool " + r +
                  "/var/log && chown ftn:ftn " + r + "/etc/binkd/binkd.inc && chmod 0600 " + r +
                  "/etc/binkd/binkd.inc && chown -R ftn:ftn " + s.spool() + " && chmod 0755 " +
                  s.spool() + " " + s.spool() + "/inb " + s.spool() + "/outb && chown ftn:adm " +
                  r + "/var/log/binkd && chmod 0750 " + r + "/var/log/binkd",
              s.out("layout")),
        0)
        << readText(s.out("layout"));
}

std::string fileOwner(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return "";
    const passwd* pw = ::getpwuid(st.st_uid);
    return pw ? pw->pw_name : std::to_string(st.st_uid);
}

TEST(LeagueOnDebian, TheReadmesRecipeCarriesScoresThroughAHostileMember) {
    const std::string binkd = "/usr/sbin/binkd";
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: it makes a BBS account and runs binkd as ftn";
    if (::access(binkd.c_str(), X_OK) != 0 || ::access("/etc/binkd/binkd.cfg", R_OK) != 0 ||
        ::getpwnam("ftn") == nullptr)
        GTEST_SKIP() << "Debian's binkd is not installed (binkd: /usr/sbin/binkd, /etc/binkd, ftn)";
    for (const char* tool :
         {"/usr/sbin/useradd", "/usr/sbin/userdel", "/usr/sbin/adduser", "/usr/bin/setpriv"})
        if (::access(tool, X_OK) != 0) GTEST_SKIP() << tool << " is missing";
    std::printf("fs.protected_hardlinks = %s",
                readText("/proc/sys/fs/protected_hardlinks").c_str());

    std::map<std::string, std::string> blocks = readmeBlocks();
    for (const char* name :
         {"sh league-both", "sh league-member", "sh league-hub", "ini league-member-settings",
          "ini league-hub-settings", "ini league-member-unit", "ini league-hub-unit"})
        ASSERT_TRUE(blocks.count(name)) << "README.md has no ```" << name << " block";

    char templ[] = "/tmp/zorvane-debian-XXXXXX";
    ASSERT_NE(::mkdtemp(templ), nullptr);
    const std::string top = templ;
    const std::string user = "zvbbs" + std::to_string(::getpid() % 100000);
    System hub{"hub", "21:1/100", "Hub BBS", "", top + "/hub", user};
    System ann{"ann", "21:1/101", "Tarn Hollow BBS", "PasswordOfMember101", top + "/ann", user};
    System bo{"bo", "21:1/102", "Bo Valley BBS", "PasswordOfMember102", top + "/bo", user};
    System mal{"mal", "21:1/103", "Mal Rock BBS", "PasswordOfMember103", top + "/mal", user};
    std::vector<System*> all{&hub, &ann, &bo, &mal};
    std::vector<System*> members{&ann, &bo, &mal};
    pid_t server = -1;
    struct Cleanup {
        pid_t& server;
        std::string top, user;
        ~Cleanup() {
            if (server > 0) {
                ::kill(server, SIGTERM);
                ::waitpid(server, nullptr, 0);
            }
            runToEnd({"/usr/sbin/userdel", user}, "/dev/null");
            fs::remove_all(top);
        }
    } cleanup{server, top, user};
    ASSERT_EQ(runToEnd({"/usr/sbin/useradd", "--system", "--user-group", "--no-create-home",
                        "--shell", "/usr/sbin/nologin", user},
                       top + "/useradd.txt"),
              0)
        << readText(top + "/useradd.txt");
    ASSERT_EQ(::chmod(top.c_str(), 0755), 0);
    hub.port = freePort();
    for (System* s : all) {
        s->hubPort = hub.port;
        fs::create_directories(s->root);
        layOutDebian(*s);
    }

    // The recipe, as root: the shared steps on every system, then each
    // system's own edits of Debian's binkd.cfg and binkd.inc.
    for (System* s : all) {
        std::string script = s->local(blocks["sh league-both"]);
        script += s == &hub ? s->local(blocks["sh league-hub"])
                            : s->local(s->asMember(blocks["sh league-member"]));
        ASSERT_EQ(shell(script, s->out("recipe")), 0) << s->name << ":\n"
                                                      << readText(s->out("recipe"));
    }
    // Not the recipe's: the hub listens on a free port of this machine, and
    // takes Mal (who turns hostile) as a third member.
    {
        std::ofstream cfg(hub.root + "/etc/binkd/binkd.cfg", std::ios::app);
        cfg << "iport " << hub.port << "\n";
        std::ofstream inc(hub.root + "/etc/binkd/binkd.inc", std::ios::app);
        inc << "node 21:1/103@fidonet - PasswordOfMember103 - - " << hub.spool()
            << "/members/21-1-103-0\n";
    }
    ASSERT_EQ(shell("install -d -o ftn -g ftn -m 2775 " + hub.spool() + "/members/21-1-103-0",
                    hub.out("mal")),
              0);

    // The door's directory (the sysop guide's), its settings, and the
    // visits that put a score on Ann's and on Bo's table.
    for (System* s : all) {
        fs::create_directories(s->games());
        writeText(s->games() + "ZORVANE.INI", kLeagueGameSettings);
        std::string ini = s == &hub ? s->local(blocks["ini league-hub-settings"])
                                    : s->local(s->asMember(blocks["ini league-member-settings"]));
        if (s == &hub) ini.replace(ini.find("21:1/102"), 8, "21:1/102 21:1/103");
        writeText(s->games() + "LEAGUE.INI", ini);
    }
    playAndQuit(ann.games(), ann.games(), "Ann Example", 7);
    playAndQuit(bo.games(), bo.games(), "Bo Example", 11);
    for (System* s : all)
        ASSERT_EQ(shell("chown -R " + user + ":" + user + " " + s->games() + " && chmod 2770 " +
                            s->games(),
                        s->out("games")),
                  0);

    // The hub's binkd as Debian's service runs it, with the recipe's umask.
    std::string debianUnit = readText("/lib/systemd/system/binkd.service");
    std::string serviceUser = "ftn", start;
    for (const auto& [key, value] : unitLines(debianUnit)) {
        if (key == "User") serviceUser = value;
        if (key == "ExecStart") start = value;
    }
    std::string dropIn = readText(hub.root + "/etc/systemd/system/binkd.service.d/league.conf");
    const std::size_t umaskAt = dropIn.find("UMask=");
    ASSERT_NE(umaskAt, std::string::npos) << dropIn;
    const mode_t binkdUmask =
        static_cast<mode_t>(std::stoi(dropIn.substr(umaskAt + 6), nullptr, 8));
    server =
        spawn(words(hub.local(start)), hub.out("binkd"), accountOf(serviceUser, binkdUmask, {}));
    for (int tries = 0; tries < 500 && !listening(hub.port); ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(listening(hub.port)) << readText(hub.out("binkd"));

    // A unit's ExecStart lines as systemd runs them: "-" may fail, "+" runs
    // with full privileges, the rest as User= with its groups and UMask=.
    auto runUnit = [&](const System& s, const std::string& unit) {
        std::string unitUser, group;
        std::vector<std::string> extra;
        mode_t mask = 022;
        std::vector<std::string> starts;
        for (const auto& [key, value] : unitLines(s.local(unit))) {
            if (key == "User") unitUser = value;
            if (key == "SupplementaryGroups") extra = words(value);
            if (key == "UMask") mask = static_cast<mode_t>(std::stoi(value, nullptr, 8));
            if (key == "ExecStart") starts.push_back(value);
        }
        Account bbs = accountOf(unitUser, mask, extra);
        Account root;
        root.umask = mask;
        for (std::string line : starts) {
            bool mayFail = false, privileged = false;
            while (!line.empty() && (line[0] == '-' || line[0] == '+')) {
                (line[0] == '-' ? mayFail : privileged) = true;
                line.erase(0, 1);
            }
            int status = runToEnd(words(line), s.out("unit"), privileged ? root : bbs);
            if (status != 0 && !mayFail) {
                ADD_FAILURE() << s.name << ": " << line << " exited " << status << "\n"
                              << readText(s.out("unit"));
                return;
            }
        }
    };
    const std::string memberUnit = blocks["ini league-member-unit"];
    const std::string hubUnit = blocks["ini league-hub-unit"];

    // Mal's attack, through its own binkd session with the hub: a plain
    // file named bad, 300 junk packets that sort before every real one, a
    // packet in Bo's name and one of its own numbered 4294967295.
    {
        std::string attack = mal.spool() + "/outb/attack";
        fs::create_directories(attack);
        std::string flow;
        auto send = [&](const std::string& name, const std::string& bytes) {
            writeText(attack + "/" + name, bytes);
            flow += "^" + attack + "/" + name + "\n";
        };
        send("bad", "planted");
        for (int i = 0; i < 300; ++i) send("0000-" + std::to_string(1000 + i) + ".zlp", "junk");
        LeaguePacket posing{"Fruit League",
                            {21, 1, 102, 0},
                            4294967295u,
                            PacketKind::Scores,
                            {{32767, {21, 1, 102, 0}, "Bo's BBS", "Mallory"}}};
        send(packetFileName(posing.origin, posing.sequence), serialisePacket(posing));
        posing.origin = {21, 1, 103, 0};
        posing.entries = {{32767, posing.origin, "Mal's BBS", "Mallory"}};
        send(packetFileName(posing.origin, posing.sequence), serialisePacket(posing));
        writeText(mal.spool() + "/outb/00010064.flo", flow);
        ASSERT_EQ(shell("chown -R ftn:ftn " + mal.spool() + "/outb", mal.out("attack")), 0);
        ASSERT_EQ(
            runToEnd({"/usr/bin/setpriv", "--reuid=ftn", "--regid=ftn", "--init-groups", binkd,
                      "-p", "-P", "21:1/100@fidonet", mal.root + "/etc/binkd/binkd.cfg"},
                     mal.out("poll")),
            0);
        ASSERT_TRUE(fs::exists(hub.spool() + "/members/21-1-103-0/bad"))
            << readText(mal.out("poll"));
    }

    auto hasAnn = [](const System& s) {
        for (const LeagueEntry& e : s.league().best)
            if (e.name == "Ann Example" && e.bbs == "Tarn Hollow BBS") return true;
        return false;
    };
    int toHub = 0, back = 0;
    for (int round = 1; round <= 4 && back == 0; ++round) {
        runUnit(ann, memberUnit);
        runUnit(bo, memberUnit);
        if (toHub != 0 && hasAnn(bo)) back = round - toHub;
        runUnit(hub, hubUnit);
        if (toHub == 0 && hasAnn(hub)) toHub = round;
    }
    ASSERT_EQ(toHub, 1) << "the flood held Ann's score up at the hub\n"
                        << readText(hub.games() + "ZORVANE.LOG");
    ASSERT_GT(back, 0) << "Ann's score never reached Bo\n" << readText(bo.games() + "ZORVANE.LOG");
    std::printf(
        "with a flood at the hub, a score recorded on Ann reached the hub in %d exchange "
        "and Bo in %d more\n",
        toHub, back);
    // A copy binkd delivers again after a broken session, binkd's file as
    // binkd leaves it (ftn's, 0644): refused, and moved to bad/ although the
    // BBS account may not hard-link it.
    const std::string replay = packetFileName({21, 1, 100, 0}, 1);
    writeText(ann.spool() + "/inb/" + replay,
              serialisePacket({"Fruit League", {21, 1, 100, 0}, 1, PacketKind::Table, {}}));
    ASSERT_EQ(shell("chown ftn:ftn " + ann.spool() + "/inb/" + replay + " && chmod 0644 " +
                        ann.spool() + "/inb/" + replay,
                    ann.out("replay")),
              0);
    runUnit(ann, memberUnit);
    EXPECT_TRUE(fs::exists(ann.spool() + "/inb/bad/" + replay));
    EXPECT_EQ(fileOwner(ann.spool() + "/inb/bad"), user);
    // The hub judges 100 of Mal's files a run: by the fourth all are judged.
    for (int run = 0; run < 2; ++run) runUnit(hub, hubUnit);

    // Nothing of Mal's counted; each of its files was judged once and stays
    // in its inbox, which its planted bad/ keeps from being moved.
    const std::string hubLog = readText(hub.games() + "ZORVANE.LOG");
    for (const System* s : {&hub, &ann, &bo})
        for (const LeagueEntry& e : s->league().best) EXPECT_NE(e.name, "Mallory") << s->name;
    EXPECT_EQ(zorvane::testing::count(hubLog, "league packet 0000-"), 300u) << hubLog;
    EXPECT_NE(hubLog.find("from 21:1/102 but in the inbox of 21:1/103"), std::string::npos);
    EXPECT_NE(hubLog.find("is past any its sender can have reached"), std::string::npos);
    EXPECT_EQ(hub.league().accepted.count({21, 1, 103, 0}), 0u);

    // The honest inboxes are empty, the tables agree, the screens show them.
    for (const std::string& inbound :
         {ann.spool() + "/inb", bo.spool() + "/inb", hub.spool() + "/members/21-1-101-0",
          hub.spool() + "/members/21-1-102-0"})
        for (const auto& f : fs::recursive_directory_iterator(inbound))
            if (f.path() != ann.spool() + "/inb/bad" &&
                f.path() != ann.spool() + "/inb/bad/" + replay)
                ADD_FAILURE() << "left " << f.path();
    LeagueTable atHub = hub.league();
    EXPECT_EQ(ann.league().best, atHub.best);
    EXPECT_EQ(bo.league().best, atHub.best);
    for (const System* member : {&ann, &bo}) {
        EXPECT_EQ(fileOwner(member->games() + "ZORVANE.LEA"), user) << member->name;
        std::string screen = leagueScreenOf(member->games(), member->games());
        EXPECT_NE(screen.find("Ann Example"), std::string::npos) << screen;
        EXPECT_NE(screen.find("Tarn Hollow BBS"), std::string::npos) << screen;
        EXPECT_NE(screen.find("Bo Example"), std::string::npos) << screen;
    }
    // The passwords are binkd's alone.
    for (System* s : all)
        for (const char* file : {"LEAGUE.INI", "ZORVANE.LOG", "ZORVANE.LEA"})
            EXPECT_EQ(readText(s->games() + file).find("PasswordOf"), std::string::npos)
                << s->name << " " << file;
}

}  // namespace
}  // namespace zorvane::e2e
