// The real program on a loopback TCP socket handed over as a BBS does, with
// telnet spoken on it: a whole visit from a DOOR32.SYS to the score table,
// the CP437 byte stream, the no-ANSI caller, and the nodes socat serves.
#include <gtest/gtest.h>
#include <sys/file.h>

#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "tests/e2e/socat_server.h"
#include "tests/e2e/socket_visit.h"
#include "tests/support/door32_sys.h"
#include "tests/support/temp_folder.h"

namespace zorvane::e2e {
namespace {

using testing::door32;

constexpr const char* kIni =
    "OperatingSystem = 0\r\nStartCredit = 100\r\nMinimumCredit = 10\r\n"
    "MaximumCredit = 50\r\nMaximumToWin = 5000\r\nResetMachine = No\r\nAliasMode = Yes\r\n";
constexpr const char* kPlaySelected = "\xE2\x88\x9E Play \xE2\x88\x9E";

// Telnet bytes a real client puts between its keys.
constexpr const char* kWillNaws = "\xFF\xFB\x1F";
constexpr const char* kNaws = "\xFF\xFA\x1F\x00\x50\x00\x18\xFF\xF0";  // 80 x 24
constexpr const char* kNop = "\xFF\xF1";
constexpr const char* kDoTtype = "\xFF\xFD\x18";

// A door socat forked may still be writing here when a test fails early:
// TempFolder's removal gives up quietly rather than abort the run and hide
// why.
struct Scratch {
    testing::TempFolder folder;
    std::string dir = folder.dir();
    Scratch() { std::ofstream(dir + "ZORVANE.INI", std::ios::binary) << kIni; }
    std::string read(const std::string& name) const {
        std::ifstream in(dir + name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

// A five-digit counter on row 5 (Coin Left at 45, Inserted at 64); -1 while
// it does not read as a number.
int counter(const TelnetCaller& caller, int x) {
    std::string text = caller.cells(x, 5, 5);
    std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return -1;
    int value = -1;
    auto [end, ec] = std::from_chars(text.data() + first, text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() ? value : -1;
}

// Reads until pred holds for the screen, or patience runs out.
template <typename Pred>
bool waitUntil(TelnetCaller& caller, Pred pred) {
    auto deadline = SteadyClock::now() + kPatience;
    while (!pred()) {
        if (SteadyClock::now() >= deadline || caller.closed()) return pred();
        caller.waitForText("\x01 never shown", 20ms);
    }
    return true;
}

// The score file's ten entries as name -> score.
std::vector<std::pair<std::string, int>> scoreEntries(const std::string& bytes) {
    std::vector<std::pair<std::string, int>> out;
    if (bytes.size() != 520) return out;
    for (int i = 0; i < 10; ++i) {
        std::string name(bytes.c_str() + 50 * i);
        auto lo = static_cast<unsigned char>(bytes[500 + 2 * i]);
        auto hi = static_cast<unsigned char>(bytes[501 + 2 * i]);
        out.emplace_back(name, static_cast<int16_t>(lo | (hi << 8)));
    }
    return out;
}

TEST(TelnetE2E, ACallerPlaysInsertsAndQuitsUnderTheirAlias) {
    Scratch scratch;
    ASSERT_FALSE(scratch.dir.empty());
    LoopbackPair line;
    ASSERT_TRUE(line.open());
    std::ofstream(scratch.dir + "door32.sys", std::ios::binary) << door32(
        2, line.door, "Zachary Real", "Zed the Bold", "60", 1, 5, "115200", "Test BBS 1.0", "42");
    DoorProcess door;
    door.pid = spawnDoor(
        {"-m", scratch.dir, "--log", scratch.dir + "ZORVANE.LOG", "-D", scratch.dir + "door32.sys",
         "--telnet", "-E", "utf8", "--pause-scale", "0", "--seed", "11", "--max-nodes", "8"},
        scratch.dir + "err.txt");
    ASSERT_GT(door.pid, 0);
    line.closeDoorEnd();
    TelnetCaller caller(line.caller);

    ASSERT_TRUE(caller.waitForText("ENTER")) << caller.screenText() << scratch.read("err.txt");
    EXPECT_EQ(caller.raw().substr(0, 9), "\xFF\xFB\x01\xFF\xFB\x03\xFF\xFD\x03")
        << "the offer comes first";
    caller.send(kWillNaws);
    caller.send(std::string(kNaws, 9));
    caller.send(std::string("\r\0", 2));  // Enter as CR NUL
    ASSERT_TRUE(waitUntil(caller, [&] {
        return counter(caller, 45) == 100 && counter(caller, 64) == 0;
    })) << caller.screenText();

    caller.send(kNop);
    caller.send("i");
    ASSERT_TRUE(waitUntil(caller, [&] { return counter(caller, 64) == 10; }))
        << caller.screenText();
    caller.send(kDoTtype);
    caller.send("p");
    ASSERT_TRUE(waitUntil(caller, [&] {
        return counter(caller, 64) == 0 && caller.row(20).find(kPlaySelected) != std::string::npos;
    })) << caller.screenText();
    const int credit = counter(caller, 45);
    ASSERT_NE(credit, 100) << "this seed must change the credit, or nothing is recorded";

    caller.send("q");
    ASSERT_TRUE(caller.waitForText("Zed the Bold")) << caller.screenText();
    caller.send("\r\n");  // Enter as CR LF
    ASSERT_TRUE(caller.waitForClose());
    auto status = door.waitExit(kPatience);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;

    // The door asked for the window size, took the client's WILL as the
    // answer, and refused what it cannot give (its own terminal name).
    EXPECT_NE(caller.commands().find("\xFF\xFD\x1F"), std::string::npos) << "DO NAWS";
    EXPECT_EQ(caller.commands().find("\xFF\xFE\x1F"), std::string::npos) << "no DONT NAWS";
    EXPECT_NE(caller.commands().find("\xFF\xFC\x18"), std::string::npos) << "WONT TTYPE";

    auto entries = scoreEntries(scratch.read("ZORVANE.SCO"));
    ASSERT_EQ(entries.size(), 10u);
    auto mine = std::find_if(entries.begin(), entries.end(),
                             [](const auto& e) { return e.first == "Zed the Bold"; });
    ASSERT_NE(mine, entries.end());
    EXPECT_EQ(mine->second, credit);
    std::string slots = scratch.read("VOROVU.ON");
    ASSERT_GE(slots.size(), 5u * 31);
    EXPECT_EQ(slots.substr(4 * 31, 31), std::string(31, '\0')) << "node 5's slot emptied";
    EXPECT_NE(scratch.read("ZORVANE.LOG").find("node 5  Zorvane 1.1 - Tarnhollowen Productions"),
              std::string::npos);
}

TEST(TelnetE2E, Cp437GoesOutAsSingleBytes) {
    Scratch scratch;
    LoopbackPair line;
    ASSERT_TRUE(line.open());
    DoorProcess door;
    door.pid = spawnDoor(
        {"-m", scratch.dir, "--log", scratch.dir + "ZORVANE.LOG", "-S", std::to_string(line.door),
         "--telnet", "--encoding", "cp437", "--pause-scale", "0"},
        scratch.dir + "err.txt");
    ASSERT_GT(door.pid, 0);
    line.closeDoorEnd();
    TelnetCaller caller(line.caller);
    caller.waitForText("ENTER");  // the screen is CP437: only the ASCII reads back
    caller.send("\r");
    caller.waitForText("Coin Left");
    const std::string& raw = caller.raw();
    ASSERT_NE(raw.find("Coin Left"), std::string::npos) << "the machine screen came";
    EXPECT_NE(raw.find('\xDB'), std::string::npos) << "the cabinet's full blocks";
    for (const char* utf8 : {"\xE2\x96\x88", "\xE2\x96\x84", "\xE2\x94", "\xE2\x95"})
        EXPECT_EQ(raw.find(utf8), std::string::npos) << "no UTF-8 on a CP437 line";
}

TEST(TelnetE2E, EmulationZeroGetsTheNoAnsiNoticeAndNothingElse) {
    Scratch scratch;
    LoopbackPair line;
    ASSERT_TRUE(line.open());
    std::ofstream(scratch.dir + "DOOR32.SYS", std::ios::binary) << door32(
        2, line.door, "Plain Caller", "plain", "60", 0, 2, "115200", "Test BBS 1.0", "42");
    DoorProcess door;
    door.pid = spawnDoor({"-m", scratch.dir, "--log", scratch.dir + "ZORVANE.LOG", "-D",
                          scratch.dir, "--telnet", "-E", "utf8"},
                         scratch.dir + "err.txt");
    ASSERT_GT(door.pid, 0);
    line.closeDoorEnd();
    TelnetCaller caller(line.caller);
    ASSERT_TRUE(caller.waitForText("needs ANSi")) << caller.screenText();
    caller.send("\r");
    ASSERT_TRUE(caller.waitForClose());
    auto status = door.waitExit(kPatience);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    EXPECT_EQ(caller.raw().find("\x1b["), std::string::npos) << "no escape sequence at all";
    EXPECT_FALSE(std::filesystem::exists(scratch.dir + "VOROVU.ON"));
}

TEST(TelnetE2E, NoNodeForTheCallerIsToldToThemAndToStderr) {
    struct Case {
        const char* row;
        bool missingDir;  // else node 1, the only one, is held
        int status;
        const char* toCaller;
        const char* onStderr;
    } cases[] = {
        {"all busy", false, 3, "the one node is busy; please call again later.\r\n", "busy"},
        // The path is the sysop's business; the caller is only told to ask.
        {"no room for locks", true, 2, "Zorvane cannot start here; please tell the sysop.\r\n",
         "missing/ZORVANE.N1.LCK"},
    };
    for (const auto& c : cases) {
        Scratch scratch;
        std::string moduleDir = c.missingDir ? scratch.dir + "missing/" : scratch.dir;
        int held =
            ::open((scratch.dir + "ZORVANE.N1.LCK").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(held, 0) << c.row;
        ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0) << c.row;
        LoopbackPair line;
        ASSERT_TRUE(line.open()) << c.row;
        DoorProcess door;
        door.pid = spawnDoor({"-m", moduleDir, "--log", scratch.dir + "ZORVANE.LOG", "-S",
                              std::to_string(line.door), "--node", "auto", "--max-nodes", "1"},
                             scratch.dir + "err.txt");
        ASSERT_GT(door.pid, 0) << c.row;
        line.closeDoorEnd();
        TelnetCaller caller(line.caller);
        ASSERT_TRUE(caller.waitForClose()) << c.row;
        auto status = door.waitExit(kPatience);
        ASSERT_TRUE(status) << c.row;
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == c.status)
            << c.row << " " << *status;
        EXPECT_EQ(caller.raw(), c.toCaller) << c.row;
        EXPECT_NE(scratch.read("err.txt").find(c.onStderr), std::string::npos)
            << c.row << ": " << scratch.read("err.txt");
        EXPECT_FALSE(std::filesystem::exists(scratch.dir + "ZORVANE.LOG")) << c.row;
        EXPECT_FALSE(std::filesystem::exists(scratch.dir + "VOROVU.ON")) << c.row;
        ::close(held);
    }
}

// True once no door holds the node's lock: the lock is let go only when the
// door's process ends, a little after its last line in the log.
bool nodeLetGo(const Scratch& scratch, int node) {
    const std::string path = scratch.dir + "ZORVANE.N" + std::to_string(node) + ".LCK";
    auto deadline = SteadyClock::now() + kPatience;
    for (;;) {
        int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        bool free = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (fd >= 0) ::close(fd);
        if (free) return true;
        if (SteadyClock::now() >= deadline) return false;
        ::usleep(10000);
    }
}

int connectTo(int port) {
    auto deadline = SteadyClock::now() + kPatience;
    while (SteadyClock::now() < deadline) {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return fd;
        ::close(fd);
        ::usleep(20000);
    }
    return -1;
}

// The README's command: socat accepts, forks, and execs one door per caller
// with the TCP socket as its standard input and output.
TEST(TelnetE2E, SocatServesEachCallerOnItsOwnNode) {
    if (::access("/usr/bin/socat", X_OK) != 0) GTEST_SKIP() << "socat is not installed";
    Scratch scratch;
    std::string door = std::string(ZORVANE_BINARY) + " --telnet --node auto --max-nodes 2 -m " +
                       scratch.dir + " --pause-scale 0 -E utf8";
    SocatServer socat(door, scratch.dir + "socat.err");
    const int port = socat.port();
    ASSERT_GT(port, 0) << scratch.read("socat.err");

    struct Caller {
        int fd;
        std::unique_ptr<TelnetCaller> line;
    };
    std::vector<Caller> callers;
    for (int i = 0; i < 3; ++i) {
        int fd = connectTo(port);
        ASSERT_GE(fd, 0) << "socat does not listen";
        callers.push_back({fd, std::make_unique<TelnetCaller>(fd)});
        if (i < 2) {
            ASSERT_TRUE(callers.back().line->waitForText("ENTER")) << i;
        }
    }
    // The third finds both nodes taken.
    ASSERT_TRUE(callers[2].line->waitForClose());
    EXPECT_NE(callers[2].line->raw().find("all 2 nodes are busy"), std::string::npos)
        << callers[2].line->raw();
    EXPECT_NE(scratch.read("socat.err").find("zorvane: all 2 nodes are busy"), std::string::npos);
    for (int i = 0; i < 2; ++i) {
        callers[i].line->send("\r");
        ASSERT_TRUE(callers[i].line->waitForText("Coin Left")) << i;
    }
    std::string slots = scratch.read("VOROVU.ON");
    ASSERT_EQ(slots.size(), 62u);
    EXPECT_EQ(slots.substr(0, 17), "Using Zorvane 1.0");
    EXPECT_EQ(slots.substr(31, 17), "Using Zorvane 1.0");

    // The first caller drops; the next caller gets node 1 again.
    ::close(callers[0].fd);
    callers[0].line.reset();
    auto logShows = [&](const std::string& text) {
        auto deadline = SteadyClock::now() + kPatience;
        while (scratch.read("ZORVANE.LOG").find(text) == std::string::npos) {
            if (SteadyClock::now() >= deadline) return false;
            ::usleep(10000);
        }
        return true;
    };
    ASSERT_TRUE(logShows("node 1  Zorvane 1.1 : caller hung up")) << scratch.read("ZORVANE.LOG");
    // The visit's last line: the door lets its node go right after it.
    ASSERT_TRUE(logShows("node 1  Zorvane 1.1 : terminal ")) << scratch.read("ZORVANE.LOG");
    ASSERT_TRUE(nodeLetGo(scratch, 1)) << "the first caller's door still holds node 1";
    int again = connectTo(port);
    ASSERT_GE(again, 0);
    TelnetCaller next(again);
    ASSERT_TRUE(next.waitForText("ENTER")) << next.raw();
    EXPECT_TRUE(logShows("node 1  Zorvane 1.1 - Tarnhollowen Productions\n"));
    std::string log = scratch.read("ZORVANE.LOG");
    std::size_t starts = 0;
    for (std::size_t at = 0; (at = log.find("node 1  Zorvane 1.1 - ", at)) != std::string::npos;
         ++at)
        ++starts;
    EXPECT_EQ(starts, 2u) << log;
    ::close(again);
    ::close(callers[1].fd);
    ::close(callers[2].fd);
    EXPECT_TRUE(socat.stop());
}

}  // namespace
}  // namespace zorvane::e2e
