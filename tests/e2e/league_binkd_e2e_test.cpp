// A league of three systems on this machine, each with its own folders and
// its own binkd on a loopback port, sessions protected by passwords: the
// scores of scripted visits on both members travel to the hub, the merged
// table comes back, and each member's High Scores shows it after Enter.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "files/file_names.h"
#include "league/league_table.h"
#include "tests/e2e/league_e2e_support.h"
#include "tests/support/temp_folder.h"

namespace zorvane::e2e {
namespace {

namespace fs = std::filesystem;

struct System {
    std::string name, address, bbs, root;
    std::string box;  // its inbox at the hub, as LEAGUE.INI's MemberInboxes names it
    int port = 0;
    pid_t server = -1;

    std::string dir(const char* sub) const { return root + "/" + sub + "/"; }
    std::string log() const { return root + "/commands.txt"; }
    int zorvane(const char* command) const {
        return runToEnd({ZORVANE_BINARY, command, "-m", dir("module"), "-d", dir("data")}, log());
    }
    LeagueTable league() const {
        LeagueTable t;
        loadLeagueTable(leagueTablePath(dir("data")), t);
        return t;
    }
};

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// binkd's side: where mail goes, who we are, whom we talk to and with which
// password. The passwords live here and nowhere in Zorvane's files.
std::string binkdConf(const System& s, const std::vector<const System*>& links) {
    std::string conf = "domain league " + s.root + "/outb 21\n" + "address " + s.address +
                       "@league\n" + "sysname \"" + s.bbs + "\"\nsysop \"Sysop\"\n" +
                       "location \"Loopback\"\nnodeinfo 115200,TCP,BINKP\n" + "iport " +
                       std::to_string(s.port) + "\n" + "pid-file " + s.root + "/binkd.pid\nlog " +
                       s.root + "/binkd.log\nloglevel 4\n" + "inbound " + s.root +
                       "/inb\ninbound-nonsecure " + s.root + "/insecure\n" + "temp-inbound " +
                       s.root + "/partial\n";
    for (const System* link : links) {
        const System& member = link->name == "hub" ? s : *link;
        conf += "node " + link->address + "@league 127.0.0.1:" + std::to_string(link->port) +
                " secret-of-" + member.name;
        // The hub gives each member an inbox of its own (binkd's ibox), so
        // a member's packets are known to be that member's.
        if (s.name == "hub") conf += " - - " + s.root + "/members/" + link->box;
        conf += "\n";
    }
    return conf;
}

std::string leagueIni(const System& s, const std::string& role) {
    return "League = Fruit League\nAddress = " + s.address + "\nBbsName = " + s.bbs + "\nRole = " +
           (role == "hub" ? "hub\nMembers = 21:1/101 21:1/102\n" : "member\nHub = 21:1/100\n") +
           "Outbound = " + s.root + "/outb\nSecureInbound = " + s.root + "/inb\n" +
           (role == "hub" ? "MemberInboxes = " + s.root + "/members\n" : "");
}

TEST(LeagueOverBinkd, TwoMembersScoresMeetAtTheHubAndComeBack) {
    const std::string binkd = findBinkd();
    if (binkd.empty()) GTEST_SKIP() << "binkd is not installed (Debian's binkd; tools/deps.sh)";

    // Declared first, so the folders go only after the three binkd.
    zorvane::testing::TempFolder folder;
    const std::string top = folder.path();
    System hub{"hub", "21:1/100", "Hub BBS", top + "/hub", ""};
    System ann{"ann", "21:1/101", "Ann's BBS", top + "/ann", "21-1-101-0"};
    System bo{"bo", "21:1/102", "Bo's BBS", top + "/bo", "21-1-102-0"};
    std::vector<System*> all{&hub, &ann, &bo};
    // However the test ends, the three binkd go and the folders with them.
    struct Cleanup {
        std::vector<System*>& systems;
        ~Cleanup() {
            for (System* s : systems) {
                if (s->server <= 0) continue;
                ::kill(s->server, SIGTERM);
                ::waitpid(s->server, nullptr, 0);
            }
        }
    } cleanup{all};
    for (System* s : all) {
        s->port = freePort();
        for (const char* sub : {"module", "data", "outb", "inb", "insecure", "partial"})
            fs::create_directories(s->dir(sub));
        if (!s->box.empty()) fs::create_directories(hub.root + "/members/" + s->box);
    }
    writeFile(hub.root + "/binkd.conf", binkdConf(hub, {&ann, &bo}));
    writeFile(ann.root + "/binkd.conf", binkdConf(ann, {&hub}));
    writeFile(bo.root + "/binkd.conf", binkdConf(bo, {&hub}));
    for (System* s : all) {
        writeFile(s->dir("module") + "ZORVANE.INI", kLeagueGameSettings);
        writeFile(s->dir("module") + "LEAGUE.INI", leagueIni(*s, s->name));
        s->server = spawn({binkd, "-s", s->root + "/binkd.conf"}, s->root + "/server.txt");
    }
    for (System* s : all) {
        for (int tries = 0; tries < 500 && !listening(s->port); ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(listening(s->port)) << s->name << "'s binkd does not listen";
    }

    playAndQuit(ann.dir("module"), ann.dir("data"), "Ann Example", 7);
    playAndQuit(bo.dir("module"), bo.dir("data"), "Bo Example", 11);

    // A member's event: send its scores, poll the hub (one binkd session
    // both ways), take what came. The hub's: take, then send the table.
    std::map<std::string, int> sessions;
    auto memberEvent = [&](const System& s) {
        EXPECT_EQ(s.zorvane("--league-export"), 0) << s.name;
        EXPECT_EQ(runToEnd({binkd, "-p", "-P", hub.address + "@league", s.root + "/binkd.conf"},
                           s.root + "/poll.txt"),
                  0)
            << s.name;
        ++sessions[s.name];
        EXPECT_EQ(s.zorvane("--league-import"), 0) << s.name;
    };
    auto hubEvent = [&] {
        EXPECT_EQ(hub.zorvane("--league-import"), 0);
        EXPECT_EQ(hub.zorvane("--league-export"), 0);
    };
    auto hasAnn = [](const System& s) {
        for (const LeagueEntry& e : s.league().best)
            if (e.name == "Ann Example" && e.bbs == "Ann's BBS") return true;
        return false;
    };

    // The exchanges (binkd sessions) on the way: Ann's until the hub has
    // her score, then Bo's until he has it too.
    int toHub = 0, toHubBo = 0, back = 0;
    for (int round = 1; round <= 4 && back == 0; ++round) {
        memberEvent(ann);
        memberEvent(bo);
        if (toHub != 0 && hasAnn(bo)) back = sessions["bo"] - toHubBo;
        hubEvent();
        if (toHub == 0 && hasAnn(hub)) {
            toHub = sessions["ann"];
            toHubBo = sessions["bo"];
        }
    }
    ASSERT_GT(back, 0) << "Ann's score never reached Bo";
    std::printf("a score recorded on %s reached the hub in %d exchange(s) and %s in %d more\n",
                ann.address.c_str(), toHub, bo.address.c_str(), back);
    memberEvent(ann);
    EXPECT_EQ(hub.zorvane("--league-import"), 0);

    // Every packet was taken: nothing refused, nothing left lying about.
    for (System* s : all) {
        std::vector<std::string> inbounds{s->dir("inb")};
        if (!s->box.empty()) inbounds.push_back(hub.root + "/members/" + s->box);
        for (const std::string& inbound : inbounds)
            for (const auto& f : fs::recursive_directory_iterator(inbound))
                ADD_FAILURE() << s->name << " left " << f.path();
        EXPECT_TRUE(fs::is_empty(s->dir("insecure"))) << s->name;
    }
    LeagueTable atHub = hub.league();
    EXPECT_EQ(ann.league().best, atHub.best);
    EXPECT_EQ(bo.league().best, atHub.best);
    for (const System* member : {&ann, &bo}) {
        std::string screen = leagueScreenOf(member->dir("module"), member->dir("data"));
        EXPECT_NE(screen.find("Ann Example"), std::string::npos) << screen;
        EXPECT_NE(screen.find("Ann's BBS"), std::string::npos) << screen;
        EXPECT_NE(screen.find("Bo Example"), std::string::npos) << screen;
        EXPECT_NE(screen.find("Bo's BBS"), std::string::npos) << screen;
    }
    // The passwords are binkd's alone.
    for (System* s : all)
        for (const char* file : {"module/LEAGUE.INI", "module/ZORVANE.LOG", "data/ZORVANE.LEA"}) {
            std::ifstream in(s->root + "/" + file);
            std::string text((std::istreambuf_iterator<char>(in)), {});
            EXPECT_FALSE(text.empty()) << s->name << " " << file;
            EXPECT_EQ(text.find("secret-of-"), std::string::npos) << s->name << " " << file;
        }
}

}  // namespace
}  // namespace zorvane::e2e
