// The door on a BBS machine it shares with other accounts, other programs
// and callers who misbehave: another account holding a lock, links and
// FIFOs planted where the shared files go, a caller who stops reading, a
// hang-up that comes as two signals, a data directory the door cannot
// write. Each case once held a node, lost a score or wrote where it should
// not. The other account is uid 65534; only root can become it, so those
// cases skip elsewhere.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "files/activity_log.h"
#include "files/high_scores.h"
#include "files/node_activity.h"
#include "host/file_lock.h"
#include "host/safe_open.h"
#include "line/connection.h"
#include "line/terminal_mode.h"
#include "setup/node_claim.h"
#include "tests/e2e/pty_harness.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_host.h"
#include "tests/support/text_count.h"

namespace zorvane::e2e {
namespace {

using zorvane::testing::readBytes;

using Clock = std::chrono::steady_clock;

constexpr uid_t kOtherUid = 65534;
constexpr gid_t kOtherGid = 65534;
constexpr int kSlotSize = 31;

constexpr const char* kIni =
    "OperatingSystem = 0\r\nStartCredit = 100\r\nMinimumCredit = 10\r\n"
    "MaximumCredit = 50\r\nMaximumToWin = 5000\r\nResetMachine = No\r\nAliasMode = No\r\n";

void put(const std::string& path, const std::string& bytes, mode_t mode = 0644) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    ::chmod(path.c_str(), mode);
}

using testing::count;

// A module and data directory as a BBS has one: other accounts may pass
// through it (0755), the files in it decide who may open them. The umask is
// the usual 022 for as long as it lives.
struct SharedDir {
    mode_t oldMask = ::umask(022);  // before the folder is made
    testing::TempFolder folder;
    std::string path = folder.dir();  // ends in '/'
    SharedDir() {
        ::chmod(path.c_str(), 0755);
        put(path + "ZORVANE.INI", kIni);
    }
    ~SharedDir() {
        ::chmod(path.c_str(), 0755);  // so that it can be emptied
        ::umask(oldMask);
    }
    std::string operator+(const std::string& name) const { return path + name; }
};

std::string table(const std::string& firstName, int16_t firstScore) {
    std::string bytes(520, '\0');
    bytes.replace(0, firstName.size(), firstName);
    bytes[500] = static_cast<char>(firstScore & 0xFF);
    bytes[501] = static_cast<char>(firstScore >> 8);
    return bytes;
}

int16_t firstScore(const std::string& bytes) {
    return bytes.size() < 502 ? int16_t{-1}
                              : static_cast<int16_t>(static_cast<uint8_t>(bytes[500]) |
                                                     (static_cast<uint8_t>(bytes[501]) << 8));
}

// --- another account -------------------------------------------------------

bool canBeAnotherAccount(std::string& why) {
    if (::geteuid() == 0) return true;
    why = "only root can act as another account (uid 65534) here";
    return false;
}

// In a child: becomes uid 65534, in the door's own group (another node of
// the same BBS) or in none of its groups (any other local account).
bool becomeOtherAccount(bool inDoorsGroup) {
    const gid_t gid = inDoorsGroup ? ::getegid() : kOtherGid;
    return ::setgroups(0, nullptr) == 0 && ::setgid(gid) == 0 && ::setuid(kOtherUid) == 0;
}

// Another account that opens path as flock needs it (read-only) and holds
// an exclusive lock on it until the object goes.
class LockHolder {
  public:
    LockHolder(const std::string& path, bool inDoorsGroup) {
        int ready[2];
        if (::pipe(ready) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            char answer = 'x';  // could not become the other account
            if (becomeOtherAccount(inDoorsGroup)) {
                int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
                answer = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
            }
            (void)!::write(ready[1], &answer, 1);
            if (answer == 'y') ::pause();
            ::_exit(0);
        }
        ::close(ready[1]);
        if (::read(ready[0], &answer_, 1) != 1) answer_ = 'x';
        ::close(ready[0]);
    }
    ~LockHolder() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool holds() const { return answer_ == 'y'; }
    bool becameOther() const { return answer_ != 'x'; }

  private:
    pid_t pid_ = -1;
    char answer_ = 'x';
};

testing::TestHost hostIn(const SharedDir& dir) {
    testing::TestHost host;
    host.moduleDir = dir.path;
    host.setDataDirectory(dir.path);
    host.setUser("Vera Caller");
    host.recordOutput = false;
    return host;
}

// Every lock file and slot file the door makes (and a node lock an older
// version left world-readable) is out of reach of accounts outside the
// group: flock needs only a read-only descriptor, so a readable file is one
// anyone can lock, and then every node hangs or is "busy".
TEST(SharedMachine, NoOtherAccountCanSeizeALock) {
    std::string why;
    if (!canBeAnotherAccount(why)) GTEST_SKIP() << why;
    struct Case {
        const char* row;
        const char* file;
        std::function<void(const SharedDir&)> make;
    } cases[] = {
        {"the score lock", "ZORVANE.LCK",
         [](const SharedDir& d) { FileLock lock(d + "ZORVANE.LCK"); }},
        {"the node activity file", "VOROVU.ON",
         [](const SharedDir& d) {
             testing::TestHost host = hostIn(d);
             writeNodeActivity(host, "Using Zorvane 1.0");
         }},
        {"a node lock", "ZORVANE.N1.LCK",
         [](const SharedDir& d) {
             std::string error;
             door::NodeClaim::claimLowest(d.path, 1, error);
         }},
        {"a node lock an older version left 0644", "ZORVANE.N1.LCK",
         [](const SharedDir& d) {
             put(d + "ZORVANE.N1.LCK", "", 0644);
             std::string error;
             door::NodeClaim::claimLowest(d.path, 1, error);
         }},
    };
    for (const auto& c : cases) {
        SharedDir dir;
        c.make(dir);
        struct stat st {};
        ASSERT_EQ(::stat((dir + c.file).c_str(), &st), 0) << c.row;
        EXPECT_EQ(st.st_mode & 0007, 0u) << c.row << ": mode " << std::oct << (st.st_mode & 0777);
        LockHolder other(dir + c.file, false);
        ASSERT_TRUE(other.becameOther()) << "setuid to 65534 failed";
        EXPECT_FALSE(other.holds()) << c.row;
        if (std::string(c.file) == "ZORVANE.N1.LCK") {
            std::string error;
            EXPECT_TRUE(door::NodeClaim::claimLowest(dir.path, 1, error).has_value())
                << c.row << ": " << error;
        }
    }
}

// A node of the same group may still hold a lock as long as it likes: the
// door waits two seconds at most, then goes on without it, writes nothing
// and says so in the log.
TEST(SharedMachine, ALockHeldElsewhereHoldsNoVisitUp) {
    std::string why;
    if (!canBeAnotherAccount(why)) GTEST_SKIP() << why;
    struct Case {
        const char* row;
        const char* held;
        bool quit;  // else only the start-up
        const char* logged;
    } cases[] = {
        {"ZORVANE.LCK at Quit", "ZORVANE.LCK", true, "Cannot lock"},
        {"VOROVU.ON at start-up", "VOROVU.ON", false, "Cannot write node 1's slot"},
    };
    for (const auto& c : cases) {
        SharedDir dir;
        const std::string stored = table("Stored One", 900);
        put(dir + "ZORVANE.SCO", stored, 0660);
        put(dir + "ZORVANE.LCK", "", 0660);
        put(dir + "VOROVU.ON", std::string(kSlotSize, '\0'), 0660);
        LockHolder other(dir + c.held, true);
        ASSERT_TRUE(other.holds()) << c.row;

        // Well below the 30 s the door waits through a queue, so a door that
        // took this holder for a queue fails too; still ample for a slow start.
        constexpr auto kShort = std::chrono::seconds(20);
        PtyHarness pty;
        pty.start({"-m", dir.path, "-E", "utf8", "-N", "1", "--user", "Vera Caller",
                   "--pause-scale", "0", "--log", dir + "ZORVANE.LOG"});
        ASSERT_TRUE(pty.waitForText("ENTER", kShort))
            << c.row << ": the title, the lock still held";
        if (c.quit) {
            pty.send("\r");
            ASSERT_TRUE(pty.waitForText("Coin Left")) << c.row;
            pty.send("i");
            pty.settle(100ms);
            pty.send("q");
            EXPECT_TRUE(pty.waitForText("Stored One", kShort))
                << c.row << ": the stored table, the lock still held";
            EXPECT_FALSE(pty.find("Vera Caller")) << c.row << ": a score not kept is not shown";
            EXPECT_EQ(readBytes(dir + "ZORVANE.SCO"), stored) << c.row << ": nothing written";
        }
        EXPECT_EQ(count(readBytes(dir + "ZORVANE.LOG"), c.logged), 1u)
            << c.row << ":\n"
            << readBytes(dir + "ZORVANE.LOG");
    }
}

// --- a caller who stops reading ---------------------------------------------

// Runs body in a child and gives it five seconds: its exit code, or -1 when
// it was still stuck then (and is killed).
int inChildWithin5s(const std::function<int()>& body) {
    pid_t pid = ::fork();
    if (pid == 0) ::_exit(body());
    const auto until = Clock::now() + 5s;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() > until) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            return -1;
        }
        std::this_thread::sleep_for(10ms);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

void terminateOnAlarm(int) {
    ::raise(SIGTERM);
}

// A pty whose other side never reads: the write gives up after the stall
// limit, or at once when a signal has come, and is never stuck in write(2).
TEST(SharedMachine, AWriteToAPtyNobodyReadsGivesUp) {
    struct Case {
        const char* row;
        int stallMs;
        bool signal;  // SIGTERM comes 300 ms into the stall
    } cases[] = {
        {"the stall limit passes", 300, false},
        {"SIGTERM comes during the stall", 60'000, true},
    };
    for (const auto& c : cases) {
        int result = inChildWithin5s([&] {
            int master = -1, slave = -1;
            if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return 10;
            termios raw{};
            ::tcgetattr(slave, &raw);
            ::cfmakeraw(&raw);
            ::tcsetattr(slave, TCSANOW, &raw);
            door::installSignalHandlers();
            ::signal(SIGALRM, terminateOnAlarm);
            door::FdConnection line(slave, slave, door::signalWakeFd());
            line.setWriteStallMs(c.stallMs);
            if (c.signal) ::ualarm(300'000, 0);
            const std::string flood(4 << 20, 'x');
            return line.writeAll(flood) ? 1 : 0;
        });
        EXPECT_EQ(result, 0) << c.row << (result == -1 ? ": still writing after 5 s" : "");
    }
}

// The real door behind a pty client that sends keys and never reads: a
// SIGTERM still ends the visit, slot emptied, one log line.
TEST(SharedMachine, SigtermEndsAVisitStuckOnACallerWhoDoesNotRead) {
    SharedDir dir;
    PtyHarness pty;
    pty.start({"-m", dir.path, "-E", "utf8", "-N", "1", "--user", "Vera Caller", "--pause-scale",
               "0", "--log", dir + "ZORVANE.LOG"});
    ASSERT_TRUE(pty.waitForText("ENTER"));
    pty.send("\r");
    ASSERT_TRUE(pty.waitForText("Coin Left"));
    // Help and back, over and over, read by nobody: some 7 KB a round, where
    // a pty holds about 20 KB. An Enter typed before its prompt is not
    // taken, so the keys come one by one.
    for (int i = 0; i < 8; ++i) {
        pty.send("h");
        std::this_thread::sleep_for(30ms);
        pty.send("\r");
        std::this_thread::sleep_for(30ms);
    }
    std::this_thread::sleep_for(300ms);
    ASSERT_EQ(readBytes(dir + "VOROVU.ON").substr(0, 17), "Using Zorvane 1.0");

    ::kill(pty.pid(), SIGTERM);
    const auto until = Clock::now() + kPatience;
    int status = 0;
    pid_t done = 0;
    while ((done = ::waitpid(pty.pid(), &status, WNOHANG)) == 0 && Clock::now() < until)
        std::this_thread::sleep_for(10ms);
    ASSERT_EQ(done, pty.pid()) << "the door was still there long after SIGTERM";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_EQ(readBytes(dir + "VOROVU.ON"), std::string(kSlotSize, '\0'));
    EXPECT_EQ(count(readBytes(dir + "ZORVANE.LOG"), "visit ended by SIGTERM"), 1u);
}

// --- planted links and FIFOs -----------------------------------------------

// A symbolic link where a shared file goes is left alone: its target keeps
// every byte, nothing of it is shown, and the game goes on. It is planted
// where other accounts may write, as in a folder open to all (sticky, as
// /tmp is).
TEST(SharedMachine, APlantedLinkLeadsNowhere) {
    const std::string secret = "root:x:0:0:secret:/root:/bin/sh\n";
    struct Case {
        const char* row;
        const char* link;
        bool dangling;
        std::function<void(testing::TestHost&, const SharedDir&)> act;
    } cases[] = {
        {"VOROVU.ON", "VOROVU.ON", false,
         [](testing::TestHost& host, const SharedDir&) {
             EXPECT_EQ(writeNodeActivity(host, "Using Zorvane 1.0"), 0);
             EXPECT_EQ(writeNodeActivity(host, ""), 0);
         }},
        {"ZORVANE.LOG", "ZORVANE.LOG", false,
         [](testing::TestHost&, const SharedDir& d) {
             ActivityLog log(d + "ZORVANE.LOG", 1);
             EXPECT_FALSE(log.write("Zorvane 1.1 - Tarnhollowen Productions"));
         }},
        {"a dangling ZORVANE.LCK", "ZORVANE.LCK", true,
         [](testing::TestHost& host, const SharedDir&) {
             host.keys("\r");
             recordScore(host, MachineConfig{}, 50);
         }},
        {"ZORVANE.SCO at High Scores", "ZORVANE.SCO", false,
         [](testing::TestHost& host, const SharedDir&) {
             host.keys("\r");
             showScores(host);
         }},
        {"ZORVANE.SCO at Quit", "ZORVANE.SCO", false,
         [](testing::TestHost& host, const SharedDir&) {
             host.keys("\r");
             recordScore(host, MachineConfig{}, 50);
         }},
    };
    for (const auto& c : cases) {
        SharedDir dir, elsewhere;
        const std::string target = elsewhere + "target";
        if (!c.dangling) put(target, secret);
        ::chmod(dir.path.c_str(), 01777);
        ASSERT_EQ(::symlink(target.c_str(), (dir + c.link).c_str()), 0) << c.row;
        testing::TestHost host = hostIn(dir);
        host.recordOutput = true;
        c.act(host, dir);
        if (c.dangling) {
            EXPECT_FALSE(std::filesystem::exists(target)) << c.row << ": the target was made";
        } else {
            EXPECT_EQ(readBytes(target), secret) << c.row << ": the target changed";
        }
        EXPECT_TRUE(std::filesystem::is_symlink(dir + c.link)) << c.row << ": the link is gone";
        EXPECT_EQ(host.output.find("root:x"), std::string::npos) << c.row << ": the target shown";
        if (std::string(c.link) != "ZORVANE.LOG") {
            EXPECT_EQ(host.logLines.size(), 1u)
                << c.row << ": " << ::testing::PrintToString(host.logLines);
        }
    }
}

// In a child: becomes the other account and makes a link at path to target.
bool linkAsOtherAccount(const std::string& target, const std::string& path) {
    pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(becomeOtherAccount(false) && ::symlink(target.c_str(), path.c_str()) == 0 ? 0 : 1);
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A sysop who links one BBS's ZORVANE.SCO to another's on purpose keeps
// the scores there, under the other's lock: the link, both folders and the
// table are the door's account's (or root's), and no other account can
// write either folder. A link that any other account made, or could swap
// for its own, is refused as a planted one. One log line a visit either
// way, though High Scores and Quit both meet it.
TEST(SharedMachine, OnlyTheSysopsOwnLinkIsFollowed) {
    const bool root = ::geteuid() == 0;
    struct Case {
        const char* row;
        bool needsRoot;
        std::function<void(const SharedDir& here, const SharedDir& there)> make;
        bool followed;
    } cases[] = {
        {"the sysop's link", false,
         [](const SharedDir& h, const SharedDir& t) {
             ::symlink((t + "ZORVANE.SCO").c_str(), (h + "ZORVANE.SCO").c_str());
         },
         true},
        {"the link's folder open to all", false,
         [](const SharedDir& h, const SharedDir& t) {
             ::symlink((t + "ZORVANE.SCO").c_str(), (h + "ZORVANE.SCO").c_str());
             ::chmod(h.path.c_str(), 0777);
         },
         false},
        {"the table's folder open to all", false,
         [](const SharedDir& h, const SharedDir& t) {
             ::symlink((t + "ZORVANE.SCO").c_str(), (h + "ZORVANE.SCO").c_str());
             ::chmod(t.path.c_str(), 01777);
         },
         false},
        {"through a second link in an open folder", false,
         [](const SharedDir& h, const SharedDir& t) {
             ::chmod(t.path.c_str(), 0777);
             ::symlink((t + "ZORVANE.SCO").c_str(), (t + "hop").c_str());
             ::symlink((t + "hop").c_str(), (h + "ZORVANE.SCO").c_str());
         },
         false},
        {"the link made by another account", true,
         [](const SharedDir& h, const SharedDir& t) {
             ::chmod(h.path.c_str(), 0777);
             EXPECT_TRUE(linkAsOtherAccount(t + "ZORVANE.SCO", h + "ZORVANE.SCO"));
             ::chmod(h.path.c_str(), 0755);
         },
         false},
        {"the table another account's", true,
         [](const SharedDir& h, const SharedDir& t) {
             ::symlink((t + "ZORVANE.SCO").c_str(), (h + "ZORVANE.SCO").c_str());
             EXPECT_EQ(::chown((t + "ZORVANE.SCO").c_str(), kOtherUid, kOtherGid), 0);
         },
         false},
        {"the link's folder writable by a group with another account in it", true,
         [](const SharedDir& h, const SharedDir& t) {
             ::symlink((t + "ZORVANE.SCO").c_str(), (h + "ZORVANE.SCO").c_str());
             EXPECT_EQ(::chown(h.path.c_str(), 0, kOtherGid), 0);  // nobody's own group
             ::chmod(h.path.c_str(), 0775);
         },
         false},
    };
    const std::string stored = table("Other BBS", 20);
    for (const auto& c : cases) {
        if (c.needsRoot && !root) continue;
        SharedDir here, there;
        put(there + "ZORVANE.SCO", stored, 0660);
        c.make(here, there);
        testing::TestHost host = hostIn(here);
        host.keys("\r\r");
        showScores(host);
        recordScore(host, MachineConfig{}, 50);
        ASSERT_EQ(host.logLines.size(), 1u)
            << c.row << ": " << ::testing::PrintToString(host.logLines);
        const std::string& said = host.logLines[0];
        EXPECT_NE(said.find(c.followed ? "the sysop's link" : "symbolic link, left alone"),
                  std::string::npos)
            << c.row << ": " << said;
        EXPECT_TRUE(std::filesystem::is_symlink(here + "ZORVANE.SCO")) << c.row;
        EXPECT_EQ(firstScore(readBytes(there + "ZORVANE.SCO")), c.followed ? 50 : 20) << c.row;
        EXPECT_EQ(host.screen.text(11, 17, 25), c.followed ? "Vera Call" : "Ormlecke ") << c.row;
        EXPECT_EQ(std::filesystem::exists(there + "ZORVANE.LCK"), c.followed)
            << c.row << ": the lock beside the table is the one taken";
    }
    if (!root) GTEST_SKIP() << "the other account's links and files need root";
}

// A FIFO where a file goes never holds the door: the same screen comes as
// for a file that cannot be read, at once.
TEST(SharedMachine, APlantedFifoHoldsNoVisit) {
    struct Case {
        const char* row;
        const char* fifo;
        bool defaultLog;  // the log in its default place, not --log
        const char* shown;
        bool scores;  // go on to High Scores
    } cases[] = {
        {"ZORVANE.INI", "ZORVANE.INI", false, "The Sysop installed this PEX incorrect", false},
        {"ZORVANE.LOG", "ZORVANE.LOG", true, "ENTER", false},
        {"VOROVU.ON", "VOROVU.ON", false, "ENTER", false},
        {"ZORVANE.LCK", "ZORVANE.LCK", false, "Ormlecke", true},
        {"ZORVANE.SCO", "ZORVANE.SCO", false, "Ormlecke", true},
    };
    for (const auto& c : cases) {
        SharedDir dir;
        std::filesystem::remove(dir + c.fifo);
        ASSERT_EQ(::mkfifo((dir + c.fifo).c_str(), 0666), 0) << c.row;
        std::vector<std::string> args = {"-m", dir.path, "-E",          "utf8",          "-N",
                                         "1",  "--user", "Vera Caller", "--pause-scale", "0"};
        if (!c.defaultLog) args.insert(args.end(), {"--log", dir + "log.txt"});
        PtyHarness pty;
        pty.start(args);
        if (c.scores) {
            ASSERT_TRUE(pty.waitForText("ENTER")) << c.row;
            pty.send("\r");
            ASSERT_TRUE(pty.waitForText("Coin Left")) << c.row;
            pty.send("s");
        }
        EXPECT_TRUE(pty.waitForText(c.shown)) << c.row << ": not shown";
    }
}

// --- signals -----------------------------------------------------------------

// A hang-up often comes as SIGHUP and SIGTERM at once (socat, systemd and
// many BBSes send both): the second waits for the wind-up the first
// started, every time. They go out back to back, well within 1 ms.
TEST(SharedMachine, SighupThenSigtermStillWindsTheVisitUp) {
    SharedDir dir;
    for (int run = 0; run < 20; ++run) {
        std::filesystem::remove(dir + "ZORVANE.LOG");
        PtyHarness pty;
        pty.start({"-m", dir.path, "-E", "utf8", "-N", "1", "--user", "Vera Caller",
                   "--pause-scale", "0", "--log", dir + "ZORVANE.LOG"});
        ASSERT_TRUE(pty.waitForText("ENTER")) << "run " << run;
        pty.send("\r");
        ASSERT_TRUE(pty.waitForText("Coin Left")) << "run " << run;
        ASSERT_EQ(readBytes(dir + "VOROVU.ON").substr(0, 17), "Using Zorvane 1.0");
        pty.signal(SIGHUP);
        pty.signal(SIGTERM);
        std::optional<int> status = pty.waitForExit();
        ASSERT_TRUE(status.has_value()) << "run " << run;
        EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGHUP) << "run " << run;
        EXPECT_EQ(readBytes(dir + "VOROVU.ON"), std::string(kSlotSize, '\0')) << "run " << run;
        EXPECT_EQ(count(readBytes(dir + "ZORVANE.LOG"), "visit ended by SIGHUP"), 1u)
            << "run " << run;
    }
}

// --- a score that is shown is kept -----------------------------------------

// The rewrite keeps the file's mode and group: a sysop who opened it to a
// group keeps it open.
TEST(SharedMachine, ARewriteKeepsTheFilesModeAndGroup) {
    SharedDir dir;
    put(dir + "ZORVANE.SCO", table("Stored One", 10), 0664);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown((dir + "ZORVANE.SCO").c_str(), 0, kOtherGid), 0);
    }
    testing::TestHost host = hostIn(dir);
    host.keys("\r");
    recordScore(host, MachineConfig{}, 50);
    struct stat st {};
    ASSERT_EQ(::stat((dir + "ZORVANE.SCO").c_str(), &st), 0);
    EXPECT_EQ(firstScore(readBytes(dir + "ZORVANE.SCO")), 50);
    EXPECT_EQ(st.st_mode & 07777, 0664u);
    if (!root) GTEST_SKIP() << "the group part needs root to give the file another group";
    EXPECT_EQ(st.st_gid, kOtherGid);
}

// A data directory the door may not write, with a score file it may: the
// new score lands in the file, rewritten in place, and the log says so.
TEST(SharedMachine, AScoreLandsInAWritableFileOfAReadOnlyDirectory) {
    SharedDir dir;
    put(dir + "ZORVANE.SCO", table("Stored One", 10), 0666);
    put(dir + "ZORVANE.LCK", "", 0666);
    const bool root = ::geteuid() == 0;
    if (!root) ::chmod(dir.path.c_str(), 0555);
    int logged = inChildWithin5s([&] {
        if (root && !becomeOtherAccount(false)) return 100;
        testing::TestHost host = hostIn(dir);
        host.keys("\r");
        recordScore(host, MachineConfig{}, 50);
        if (host.logLines.size() != 1) return 101;
        return host.logLines[0].find("rewritten in place") != std::string::npos ? 0 : 102;
    });
    if (logged == 100) GTEST_SKIP() << "setuid to 65534 failed";
    EXPECT_EQ(logged, 0) << "101: not one log line, 102: not the in-place line";
    EXPECT_EQ(firstScore(readBytes(dir + "ZORVANE.SCO")), 50);
    EXPECT_EQ(readBytes(dir + "ZORVANE.SCO").size(), 520u);
}

}  // namespace
}  // namespace zorvane::e2e
