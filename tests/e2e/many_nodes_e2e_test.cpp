// Forty real zorvane processes, one per node, in one shared folder: each
// plays a little, then all of them quit at the same moment, three rounds in
// a row. The score file must end up with the ten best of everything that
// was recorded, none lost to a node that rewrote it at the same time, and
// every node's activity slot must be empty again.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/spawn_environment.h"
#include "tests/support/temp_folder.h"
#include "tests/support/virtual_terminal.h"

namespace zorvane::e2e {
namespace {

using zorvane::testing::readBytes;

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kNodes = 40;
constexpr int kRounds = 3;
constexpr int kStartCredit = 100;
constexpr int kStake = 10;  // MinimumCredit: what one Insert Coin moves
constexpr int kSlotSize = 31;
constexpr auto kRoundDeadline = 60s;

constexpr const char* kIni =
    "OperatingSystem = 0\r\nStartCredit = 100\r\nMinimumCredit = 10\r\n"
    "MaximumCredit = 50\r\nMaximumToWin = 5000\r\nResetMachine = No\r\nAliasMode = No\r\n";

// The infinity signs around the selected menu item, as UTF-8.
constexpr const char* kPlaySelected = "\xE2\x88\x9E Play \xE2\x88\x9E";
constexpr const char* kInsertSelected = "\xE2\x88\x9E Insert Coin \xE2\x88\x9E";
constexpr const char* kEnterPrompt = "Press [ENTER] to continue";

// A game that has gone stops reading; writing to it must not kill the test.
struct IgnoreSigpipe {
    struct sigaction old {};
    IgnoreSigpipe() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGPIPE, &ignore, &old);
    }
    ~IgnoreSigpipe() { ::sigaction(SIGPIPE, &old, nullptr); }
};

enum class Phase { Title, Machine, Inserting, Playing, AtMenu, Quitting, Leaving, Gone };

const char* phaseName(Phase p) {
    switch (p) {
        case Phase::Title:
            return "at the title";
        case Phase::Machine:
            return "waiting for the machine screen";
        case Phase::Inserting:
            return "inserting";
        case Phase::Playing:
            return "playing";
        case Phase::AtMenu:
            return "at the menu";
        case Phase::Quitting:
            return "quitting";
        case Phase::Leaving:
            return "leaving the score table";
        case Phase::Gone:
            return "gone";
    }
    return "?";
}

// One caller's visit on pipes, its output read into libvterm so the test
// can look at the screen the caller would see.
class PipedVisit {
  public:
    PipedVisit(int node, int round, const std::string& dir)
        : node_(node),
          user_("Caller " + std::to_string(round) + "-" + std::to_string(node)),
          errPath_(dir + "node" + std::to_string(node) + ".err") {
        // One to three plays, so the visits end far apart.
        plannedPlays_ = 1 + (node + round) % 3;
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
            failure_ = std::string("pipe: ") + std::strerror(errno);
            return;
        }
        toGame_ = in[1];
        fromGame_ = out[0];
        ::fcntl(fromGame_, F_SETFL, O_NONBLOCK);

        std::vector<std::string> args = {ZORVANE_BINARY,
                                         "--module-dir",
                                         dir,
                                         "--data-dir",
                                         dir,
                                         "--log",
                                         dir + "ZORVANE.LOG",
                                         "--node",
                                         std::to_string(node),
                                         "--max-nodes",
                                         std::to_string(kNodes),
                                         "--user",
                                         user_,
                                         "--seed",
                                         std::to_string(round * 1000 + node),
                                         "--pause-scale",
                                         "0",
                                         "--idle-timeout",
                                         "0",
                                         "-E",
                                         "utf8"};
        std::vector<std::string> env = testing::spawnEnvironment();
        std::vector<char*> argv = testing::nullEnded(args), envp = testing::nullEnded(env);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, errPath_.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int error = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        if (error != 0) {
            pid_ = -1;
            failure_ = std::string("posix_spawn: ") + std::strerror(error);
        }
    }

    ~PipedVisit() {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (toGame_ >= 0) ::close(toGame_);
        if (fromGame_ >= 0) ::close(fromGame_);
    }
    PipedVisit(const PipedVisit&) = delete;
    PipedVisit& operator=(const PipedVisit&) = delete;

    int node() const { return node_; }
    const std::string& user() const { return user_; }
    Phase phase() const { return phase_; }
    int fd() const { return eof_ ? -1 : fromGame_; }
    const std::string& failure() const { return failure_; }
    int status() const { return status_; }
    bool sawScoreTable() const { return sawTable_; }
    // The credit the counters showed after each play.
    const std::vector<int>& creditsSeen() const { return creditsSeen_; }
    std::string errors() const { return readBytes(errPath_); }

    void readAvailable() {
        char buf[8192];
        for (;;) {
            ssize_t n = ::read(fromGame_, buf, sizeof buf);
            if (n > 0) {
                screen_.feed(std::string_view(buf, static_cast<std::size_t>(n)));
                continue;
            }
            if (n == 0)
                eof_ = true;
            else if (errno == EINTR)
                continue;
            else if (errno != EAGAIN)
                eof_ = true;
            return;
        }
    }

    // Moves the visit on as far as its screen allows.
    void advance() {
        if (!failure_.empty()) return;
        switch (phase_) {
            case Phase::Title:
                if (find(kEnterPrompt)) {
                    send("\r");
                    phase_ = Phase::Machine;
                }
                break;
            case Phase::Machine:
                if (find("Coin Left :") && counter(64) == 0 &&
                    row(20).find("\xE2\x88\x9E") != std::string::npos)
                    playOrStop();
                break;
            case Phase::Inserting:
                if (counter(64) == kStake && row(20).find(kInsertSelected) != std::string::npos) {
                    send("p");
                    phase_ = Phase::Playing;
                }
                break;
            case Phase::Playing:
                // The stake is cleared and Play selected again only when the
                // play is over and its log line written.
                if (counter(64) == 0 && row(20).find(kPlaySelected) != std::string::npos) {
                    creditsSeen_.push_back(counter(45));
                    playOrStop();
                }
                break;
            case Phase::AtMenu:
                break;
            case Phase::Quitting:
                if (row(23).find(kEnterPrompt) != std::string::npos &&
                    row(8).find("Name") != std::string::npos) {
                    sawTable_ = true;
                    send("\r");
                    phase_ = Phase::Leaving;
                } else if (eof_) {
                    phase_ = Phase::Leaving;
                }
                break;
            case Phase::Leaving:
            case Phase::Gone:
                break;
        }
        if (eof_ && phase_ != Phase::Gone) reap();
    }

    void quit() {
        send("q");
        phase_ = Phase::Quitting;
    }

    void kill() {
        if (pid_ > 0 && !reaped_) ::kill(pid_, SIGKILL);
    }

    std::string screenText() const { return screen_.screenText(); }

  private:
    void playOrStop() {
        int credit = counter(45);
        if (static_cast<int>(creditsSeen_.size()) < plannedPlays_ && credit >= kStake) {
            send("i");
            phase_ = Phase::Inserting;
        } else {
            phase_ = Phase::AtMenu;
        }
    }

    void reap() {
        if (reaped_ || pid_ <= 0) return;
        if (::waitpid(pid_, &status_, WNOHANG) != pid_) return;
        reaped_ = true;
        if (phase_ != Phase::Leaving)
            failure_ = std::string("ended while ") + phaseName(phase_) + ", status " +
                       std::to_string(status_);
        phase_ = Phase::Gone;
    }

    void send(const char* keys) {
        if (::write(toGame_, keys, std::strlen(keys)) < 0 && failure_.empty())
            failure_ = std::string("cannot type '") + keys + "' while " + phaseName(phase_) + ": " +
                       std::strerror(errno);
    }

    std::string cells(int x, int y, int count) const { return screen_.cells(x, y, count); }
    std::string row(int y) const { return screen_.row(y); }
    bool find(const char* text) const { return screen_.shows(text); }
    // A five-digit counter on row 5 (Coin Left at 45, Inserted at 64), or
    // -1 while it does not read as a number.
    int counter(int x) const {
        std::string text = cells(x, 5, 5);
        std::size_t first = text.find_first_not_of(' ');
        if (first == std::string::npos) return -1;
        int value = 0;
        auto [end, ec] = std::from_chars(text.data() + first, text.data() + text.size(), value);
        if (ec != std::errc() || end != text.data() + text.size()) return -1;
        return value;
    }

    int node_;
    std::string user_;
    std::string errPath_;
    int plannedPlays_ = 1;
    pid_t pid_ = -1;
    int toGame_ = -1, fromGame_ = -1;
    bool eof_ = false, reaped_ = false, sawTable_ = false;
    int status_ = -1;
    Phase phase_ = Phase::Title;
    std::string failure_;
    std::vector<int> creditsSeen_;
    testing::VirtualTerminal screen_;
};

using Fleet = std::vector<std::unique_ptr<PipedVisit>>;

// Reads every game's output and moves each on until all satisfy done, or
// the deadline passes.
template <typename Done>
bool driveUntil(Fleet& fleet, Clock::time_point deadline, Done done) {
    for (;;) {
        bool all = true;
        for (auto& v : fleet) {
            v->advance();
            if (!v->failure().empty()) return false;
            all = all && done(*v);
        }
        if (all) return true;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        std::vector<pollfd> fds;
        for (auto& v : fleet)
            if (v->fd() >= 0) fds.push_back({v->fd(), POLLIN, 0});
        // Ended games are reaped on the next pass; wait briefly for them.
        ::poll(fds.data(), fds.size(), static_cast<int>(std::min<long>(left.count(), 20)));
        for (auto& v : fleet)
            if (v->fd() >= 0) v->readAvailable();
    }
}

// The games that are stuck or failed, with the screen of the first of them.
std::string whereTheyAre(const Fleet& fleet) {
    auto settled = [](const PipedVisit& v) {
        return v.failure().empty() && (v.phase() == Phase::Gone || v.phase() == Phase::AtMenu);
    };
    std::string out;
    for (const auto& v : fleet) {
        if (settled(*v)) continue;
        out += "node " + std::to_string(v->node()) + " " + phaseName(v->phase());
        if (!v->failure().empty()) out += ": " + v->failure();
        out += "\n";
    }
    for (const auto& v : fleet) {
        if (!settled(*v)) {
            out += "screen of node " + std::to_string(v->node()) + ":\n" + v->screenText() +
                   "stderr: " + v->errors();
            break;
        }
    }
    return out;
}

// What one node's lines in the activity log say.
struct NodeLog {
    bool started = false;
    std::string caller;          // the name the visit's first line gives
    std::vector<long> outcomes;  // payout of each play; -1 lost, -2 bankrupt
    std::vector<std::string> strange;
};

std::map<int, NodeLog> readLog(const std::string& text) {
    std::map<int, NodeLog> nodes;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::size_t at = line.find(" node ");
        if (at == std::string::npos) continue;
        const char* p = line.data() + at + 6;
        int node = 0;
        auto [end, ec] = std::from_chars(p, line.data() + line.size(), node);
        if (ec != std::errc()) continue;
        std::string what(end);
        NodeLog& log = nodes[node];
        long amount = 0;
        char tail[16] = {};
        if (what == "  Zorvane 1.1 - Tarnhollowen Productions") {
            log.started = true;
        } else if (what.rfind("  Zorvane 1.1 : visit begins: ", 0) == 0) {
            log.caller = what.substr(std::strlen("  Zorvane 1.1 : visit begins: "));
        } else if (what.rfind("  Zorvane 1.1 : terminal ", 0) == 0) {
            // What the door learnt of the caller's terminal: one a visit.
        } else if (what == "  Zorvane 1.1 : User is Bankrupt") {
            log.outcomes.push_back(-2);
        } else if (std::sscanf(what.c_str(), "  Zorvane 1.1 : User loses %ld Coin%15s", &amount,
                               tail) == 2 &&
                   std::string(tail) == "s" && amount == kStake) {
            log.outcomes.push_back(-1);
        } else if (std::sscanf(what.c_str(), "  Zorvane 1.1 : User wins %ld Coin%15s", &amount,
                               tail) == 2 &&
                   std::string(tail) == "s" && amount >= 0) {
            log.outcomes.push_back(amount);
        } else {
            log.strange.push_back(line);
        }
    }
    return nodes;
}

// The credit after each play: every play begins with one insert of kStake.
std::vector<int> creditsFromLog(const NodeLog& log) {
    std::vector<int> credits;
    int credit = kStartCredit;
    for (long outcome : log.outcomes) {
        credit -= kStake;
        if (outcome == -2)
            credit = 0;
        else if (outcome >= 0)
            credit += static_cast<int>(outcome);
        credits.push_back(credit);
    }
    return credits;
}

struct Entry {
    std::string name;
    int score;
    int round;  // 0 for the table's first ten places
};

std::vector<Entry> readScoreFile(const std::string& bytes) {
    std::vector<Entry> table;
    for (int i = 0; i < 10; ++i) {
        const char* field = bytes.data() + 50 * i;
        std::string name(field, ::strnlen(field, 50));
        auto lo = static_cast<uint8_t>(bytes[500 + 2 * i]);
        auto hi = static_cast<uint8_t>(bytes[501 + 2 * i]);
        table.push_back({name, static_cast<int16_t>(lo | hi << 8), -1});
    }
    return table;
}

TEST(ManyNodesE2E, FortyNodesQuittingTogetherLoseNoScore) {
    testing::TempFolder folder;
    const std::string dir = folder.dir();
    std::ofstream(dir + "ZORVANE.INI") << kIni;
    IgnoreSigpipe sigpipe;

    // Everything recorded so far, the first file's ten default places first.
    std::vector<Entry> recorded(10, Entry{"Ormlecke", 0, 0});
    for (int round = 1; round <= kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::size_t logStart = readBytes(dir + "ZORVANE.LOG").size();
        auto deadline = Clock::now() + kRoundDeadline;

        Fleet fleet;
        for (int node = 1; node <= kNodes; ++node) {
            fleet.push_back(std::make_unique<PipedVisit>(node, round, dir));
            ASSERT_TRUE(fleet.back()->failure().empty())
                << "node " << node << ": " << fleet.back()->failure();
        }
        bool atMenu = driveUntil(fleet, deadline,
                                 [](const PipedVisit& v) { return v.phase() == Phase::AtMenu; });
        if (!atMenu)
            for (auto& v : fleet) v->kill();
        ASSERT_TRUE(atMenu) << "not all reached the menu:\n" << whereTheyAre(fleet);

        // Every node says it plays; after Quit the slot must be emptied, not
        // merely never written.
        std::string slots = readBytes(dir + "VOROVU.ON");
        ASSERT_EQ(slots.size(), static_cast<std::size_t>(kNodes * kSlotSize));
        for (int node = 1; node <= kNodes; ++node) {
            std::string slot = slots.substr((node - 1) * kSlotSize, kSlotSize);
            EXPECT_EQ(slot, std::string("Using Zorvane 1.0") + std::string(14, '\0'))
                << "node " << node;
        }

        // Quit released to all forty at once.
        for (auto& v : fleet) v->quit();
        bool gone = driveUntil(fleet, deadline,
                               [](const PipedVisit& v) { return v.phase() == Phase::Gone; });
        if (!gone)
            for (auto& v : fleet) v->kill();
        ASSERT_TRUE(gone) << "not all ended:\n" << whereTheyAre(fleet);

        std::map<int, NodeLog> logs = readLog(readBytes(dir + "ZORVANE.LOG").substr(logStart));
        std::vector<Entry> thisRound;
        for (auto& v : fleet) {
            SCOPED_TRACE("node " + std::to_string(v->node()));
            EXPECT_TRUE(WIFEXITED(v->status()) && WEXITSTATUS(v->status()) == 0)
                << "status " << v->status() << "\nstderr: " << v->errors();
            EXPECT_EQ(v->errors(), "");
            const NodeLog& log = logs[v->node()];
            EXPECT_TRUE(log.started) << "no start line in the log";
            EXPECT_EQ(log.caller, v->user()) << "the visit's first line names its caller";
            EXPECT_TRUE(log.strange.empty()) << ::testing::PrintToString(log.strange);
            // What the log says and what the counters showed must agree.
            std::vector<int> credits = creditsFromLog(log);
            ASSERT_EQ(credits, v->creditsSeen())
                << "log outcomes " << ::testing::PrintToString(log.outcomes);
            ASSERT_FALSE(credits.empty());
            int score = credits.back();
            // A visit that ends where it began records nothing and shows no table.
            EXPECT_EQ(v->sawScoreTable(), score != kStartCredit) << "score " << score;
            if (score != kStartCredit) thisRound.push_back({v->user(), score, round});
        }
        recorded.insert(recorded.end(), thisRound.begin(), thisRound.end());

        std::string bytes = readBytes(dir + "ZORVANE.SCO");
        ASSERT_EQ(bytes.size(), 520u);
        std::vector<Entry> table = readScoreFile(bytes);
        // The ten best scores of all ever recorded, as a multiset.
        std::vector<int> best;
        for (const Entry& e : recorded) best.push_back(e.score);
        std::sort(best.rbegin(), best.rend());
        best.resize(10);
        std::vector<int> held;
        for (const Entry& e : table) held.push_back(e.score);
        EXPECT_EQ(held, best) << "the file's scores are not the ten best, in order";

        // Each place is an entry really recorded, each at most once, and
        // among equal scores a later round stands above an earlier one: only
        // the order within a round, where the nodes raced, is open.
        std::vector<bool> used(recorded.size(), false);
        int lastScore = 32767, lastRound = kRounds + 1;
        for (int place = 0; place < 10; ++place) {
            Entry& e = table[place];
            for (std::size_t i = 0; i < recorded.size() && e.round < 0; ++i) {
                if (!used[i] && recorded[i].name == e.name && recorded[i].score == e.score) {
                    used[i] = true;
                    e.round = recorded[i].round;
                }
            }
            ASSERT_GE(e.round, 0) << "place " << place + 1 << " holds " << e.name << " " << e.score
                                  << ", which nobody recorded";
            if (e.score == lastScore) {
                EXPECT_LE(e.round, lastRound)
                    << "place " << place + 1 << ": " << e.name << " " << e.score;
            }
            lastScore = e.score;
            lastRound = e.round;
        }
        // At the bottom score the newest entries are the ones kept.
        int cutoff = table[9].score;
        int oldestKept = table[9].round;
        for (std::size_t i = 0; i < recorded.size(); ++i) {
            const Entry& r = recorded[i];
            if (r.score > cutoff || (r.score == cutoff && r.round > oldestKept)) {
                EXPECT_TRUE(used[i])
                    << r.name << " " << r.score << " of round " << r.round << " was lost";
            }
        }

        EXPECT_EQ(readBytes(dir + "VOROVU.ON"), std::string(kNodes * kSlotSize, '\0'))
            << "an activity slot still says the caller plays";
    }
}

}  // namespace
}  // namespace zorvane::e2e
