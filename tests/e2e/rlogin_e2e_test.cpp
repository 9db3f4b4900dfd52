// Zorvane as a door server: the real program served one process per
// caller by socat with the command line of zorvane-rlogin@.service, reached
// by a scripted rlogin client (what a gateway sends, and what none would)
// and by Debian's own rlogin client in a pseudo-terminal.
#include <gtest/gtest.h>
#include <sys/file.h>

#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "tests/e2e/pty_harness.h"
#include "tests/e2e/socat_server.h"
#include "tests/e2e/socket_visit.h"

namespace zorvane::e2e {
namespace {

using namespace std::string_literals;

constexpr const char* kIni =
    "OperatingSystem = 0\r\nStartCredit = 100\r\nMinimumCredit = 10\r\n"
    "MaximumCredit = 50\r\nMaximumToWin = 5000\r\nResetMachine = No\r\nAliasMode = Yes\r\n";

struct Scratch {
    std::string dir;
    Scratch() {
        std::string templ = ::testing::TempDir() + "zorvane-rlogin-XXXXXX";
        if (::mkdtemp(templ.data()) != nullptr) dir = templ + "/";
        std::ofstream(dir + "ZORVANE.INI", std::ios::binary) << kIni;
    }
    ~Scratch() {
        std::error_code ignored;
        if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
    }
    std::string read(const std::string& name) const {
        std::ifstream in(dir + name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(dir + name, std::ios::binary) << bytes;
    }
};

// The hash of a secret as the sysop makes it: zorvane --member-secret.
std::string memberSecret(const std::string& secret, const Scratch& scratch) {
    const std::string command = "printf '%s\\n' '" + secret + "' | " + ZORVANE_BINARY +
                                " --member-secret > " + scratch.dir + "hash.txt";
    if (std::system(command.c_str()) != 0) return {};
    std::string line = scratch.read("hash.txt");
    return line.substr(0, line.find('\n'));
}

// The door server's members: one by secret, one by secret and an address
// the test never calls from, one by the loopback address alone, one by
// both a secret and the loopback address.
void writeMembers(const Scratch& scratch) {
    scratch.write("MEMBERS.INI",
                  "[ABC]\nName = Anna's Board\n" + memberSecret("abc-secret", scratch) +
                      "\nDashIsSpace = yes\n"
                      "[DEF]\nName = Dee's\n" +
                      memberSecret("def-secret", scratch) +
                      "\nAddresses = 192.0.2.1\n"
                      "[GHI]\nName = Gus's Hall\nAddresses = 127.0.0.1\n"
                      "[JKL]\nName = Jay's\n" +
                      memberSecret("jkl-secret", scratch) + "\nAddresses = 127.0.0.1\n");
}

// ExecStart of the shipped service, with this build's program and folder.
std::string unitCommand(const Scratch& scratch) {
    std::ifstream in(std::string(ZORVANE_SOURCE_DIR) + "/dist/systemd/zorvane-rlogin@.service.in");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("ExecStart=", 0) == 0) break;
    line = line.substr(std::strlen("ExecStart="));
    line.replace(line.find("@ZORVANE_PROGRAM@"), std::strlen("@ZORVANE_PROGRAM@"), ZORVANE_BINARY);
    line.replace(line.find("/var/lib/zorvane/"), std::strlen("/var/lib/zorvane/"), scratch.dir);
    // A fixed seed: an unseeded spin can win back exactly its stake, and a
    // Quit with the credit unchanged shows no table to look for.
    return line + " --pause-scale 0 -E utf8 --seed 3";
}

int connectTo(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return fd;
    ::close(fd);
    return -1;
}

// socat serving the unit's command line on a free loopback port.
struct Server : SocatServer {
    explicit Server(const Scratch& scratch)
        : SocatServer(unitCommand(scratch), scratch.dir + "socat.err") {}
};

std::string windowMessage(int rows, int columns) {
    std::string m = "\xff\xffss"s;
    for (int v : {rows, columns, 0, 0}) {
        m += static_cast<char>(v >> 8);
        m += static_cast<char>(v & 0xFF);
    }
    return m;
}

bool logShows(const Scratch& scratch, const std::string& text) {
    auto deadline = SteadyClock::now() + kPatience;
    while (scratch.read("ZORVANE.LOG").find(text) == std::string::npos) {
        if (SteadyClock::now() >= deadline) return false;
        ::usleep(10000);
    }
    return true;
}

// Every refusal of the members file: one line to the caller, one log line
// with the address and never the secret, the line closed, no other file of
// the door touched, and an address that keeps failing slowed down.
TEST(RloginE2E, MembersAreRefusedAsTheListSays) {
    if (::access("/usr/bin/socat", X_OK) != 0) GTEST_SKIP() << "socat is not installed";
    Scratch scratch;
    writeMembers(scratch);
    Server server(scratch);
    ASSERT_GT(server.port(), 0) << scratch.read("socat.err");
    const struct {
        std::string handshake;
        const char* logged;
    } cases[] = {
        {"\0guess\0[ABC]Anna\0ansi/38400\0"s, "refused: wrong secret for [ABC]"},
        {"\0abc-secret\0[XYZ]Anna\0ansi/38400\0"s, "refused: no member has the tag [XYZ]"},
        {"\0jkl-secret\0[ABC]Anna\0ansi/38400\0"s,
         "refused: tag [ABC] sent with the secret of [JKL]"},
        {"\0def-secret\0[ABC]Anna\0ansi/38400\0"s, "refused: wrong secret for [ABC]"},
        {"\0def-secret\0[DEF]Dee\0ansi/38400\0"s, "refused: member [DEF] may not connect from"},
        {"GET / HTTP/1.0\r\n\r\n"s, "refused: the handshake does not start with a NUL"},
    };
    // From the fourth refusal on, the address waits before it is heard:
    // 1 s, then 2, then 4.
    int refusals = 0;
    for (const auto& c : cases) {
        const auto started = SteadyClock::now();
        const int fd = connectTo(server.port());
        ASSERT_GE(fd, 0);
        TelnetCaller caller(fd);
        // Split at every field, as a slow gateway might send it.
        for (std::size_t at = 0; at < c.handshake.size(); at += 7) {
            caller.send(c.handshake.substr(at, 7));
            ::usleep(2000);
        }
        EXPECT_TRUE(caller.waitForClose()) << c.logged;
        if (++refusals > 3) {
            EXPECT_GE(SteadyClock::now() - started, (900ms) * (1 << (refusals - 4))) << c.logged;
        }
        EXPECT_EQ(caller.raw().substr(0, 1), "\x01") << c.logged;
        EXPECT_NE(caller.raw().find("please"), std::string::npos) << caller.raw();
        EXPECT_EQ(caller.raw().find('\0'), std::string::npos) << c.logged;
        ::close(fd);
        EXPECT_TRUE(logShows(scratch, c.logged)) << scratch.read("ZORVANE.LOG");
    }
    const std::string log = scratch.read("ZORVANE.LOG");
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 6) << log;
    EXPECT_EQ(log.find("secret\n"), std::string::npos);
    for (const char* secret : {"guess", "abc-secret", "def-secret", "jkl-secret"})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
    std::size_t fromHere = 0;
    for (std::size_t at = 0; (at = log.find("from 127.0.0.1 refused: ", at)) != std::string::npos;
         ++at)
        ++fromHere;
    EXPECT_EQ(fromHere, 6u) << log;
    for (const char* untouched : {"VOROVU.ON", "ZORVANE.SCO", "ZORVANE.BBS", "ZORVANE.N1.LCK"})
        EXPECT_FALSE(std::filesystem::exists(scratch.dir + untouched)) << untouched;
}

// Two callers of one member BBS: the first plays and quits, the second sees
// the overall table and, after Enter, the BBS's own with the first's name;
// a window-size message mid-game repaints.
TEST(RloginE2E, ACallersNameAndBbsReachBothTables) {
    if (::access("/usr/bin/socat", X_OK) != 0) GTEST_SKIP() << "socat is not installed";
    Scratch scratch;
    writeMembers(scratch);
    Server server(scratch);
    ASSERT_GT(server.port(), 0) << scratch.read("socat.err");

    const int first = connectTo(server.port());
    ASSERT_GE(first, 0);
    TelnetCaller anna(first, 24, 80);
    anna.send("\0abc-secret\0[ABC]Anna-Berg\0ansi-bbs/38400\0"s);
    ASSERT_TRUE(anna.waitForText("ENTER")) << anna.raw() << scratch.read("ZORVANE.LOG");
    EXPECT_EQ(anna.raw().substr(0, 1), "\0"s);
    anna.send("\r");
    ASSERT_TRUE(anna.waitForText("Coin Left")) << anna.screenText();
    // Too small, split across two sends and inside a key sequence: the
    // notice; then large enough again: the machine, drawn whole.
    const std::string small = windowMessage(20, 60);
    anna.send("\x1b[" + small.substr(0, 5));
    ::usleep(20000);
    anna.send(small.substr(5) + "C");
    ASSERT_TRUE(anna.waitForText("Your screen is 60 x 20")) << anna.screenText();
    anna.send(windowMessage(24, 80));
    ASSERT_TRUE(anna.waitForText("Coin Left")) << anna.screenText();
    anna.send("ip");
    ::usleep(100000);
    anna.send("q");
    ASSERT_TRUE(anna.waitForText("Anna Berg")) << anna.screenText();
    anna.send("\r");
    ASSERT_TRUE(anna.waitForClose());
    ::close(first);

    const int second = connectTo(server.port());
    ASSERT_GE(second, 0);
    TelnetCaller bo(second, 24, 80);
    bo.send("\0abc-secret\0[abc]Bo\0ansi/9600\0"s);
    ASSERT_TRUE(bo.waitForText("ENTER"));
    bo.send("\r");
    ASSERT_TRUE(bo.waitForText("Coin Left"));
    bo.send("s");
    ASSERT_TRUE(bo.waitForText("Anna Berg")) << bo.screenText();
    EXPECT_FALSE(bo.find("Anna's Board"));
    bo.send("\r");
    ASSERT_TRUE(bo.waitForText("Anna's Board")) << bo.screenText();
    EXPECT_NE(bo.row(11).find("Anna Berg"), std::string::npos) << bo.screenText();
    EXPECT_EQ(bo.row(12).substr(12, 4), " 2. ") << bo.screenText();
    bo.send("\r");
    ASSERT_TRUE(bo.waitForText("Coin Left"));
    bo.send("\x1b");
    ASSERT_TRUE(bo.waitForClose());
    ::close(second);
    EXPECT_NE(scratch.read("ZORVANE.BBS").find("Entry: ABC "), std::string::npos);
    EXPECT_TRUE(logShows(scratch, "let in: [ABC] Anna's Board, terminal ansi-bbs"));
}

TEST(RloginE2E, WithoutAMembersFileTheServerRefusesToStart) {
    if (::access("/usr/bin/socat", X_OK) != 0) GTEST_SKIP() << "socat is not installed";
    Scratch scratch;
    Server server(scratch);
    ASSERT_GT(server.port(), 0) << scratch.read("socat.err");
    const int fd = connectTo(server.port());
    ASSERT_GE(fd, 0);
    TelnetCaller caller(fd);
    caller.send("\0abc-secret\0[ABC]Anna\0ansi/38400\0"s);
    EXPECT_TRUE(caller.waitForClose());
    ::close(fd);
    EXPECT_NE(caller.raw().find("Zorvane cannot start here"), std::string::npos) << caller.raw();
    auto deadline = SteadyClock::now() + kPatience;
    while (scratch.read("socat.err").find("MEMBERS.INI") == std::string::npos &&
           SteadyClock::now() < deadline)
        ::usleep(10000);
    EXPECT_NE(scratch.read("socat.err").find("zorvane: cannot read " + scratch.dir + "MEMBERS.INI"),
              std::string::npos)
        << scratch.read("socat.err");
    EXPECT_FALSE(std::filesystem::exists(scratch.dir + "VOROVU.ON"));
}

// A libcrypt that cannot be loaded (a damaged file found first): the
// sysop's command and the log name it, no secret lets a member in, and a
// member let in by its address alone still plays.
TEST(RloginE2E, ALibcryptThatCannotLoadIsNamedAndChecksNoSecret) {
    if (::access("/usr/bin/socat", X_OK) != 0) GTEST_SKIP() << "socat is not installed";
    Scratch scratch;
    writeMembers(scratch);
    const std::string lib = scratch.dir + "lib/";
    std::filesystem::create_directory(lib);
    scratch.write("lib/libcrypt.so.1", "");
    const std::string command = "printf 'abc-secret\\n' | LD_LIBRARY_PATH=" + lib + " " +
                                ZORVANE_BINARY + " --member-secret > " + scratch.dir +
                                "hash.txt 2> " + scratch.dir + "why.txt";
    EXPECT_NE(std::system(command.c_str()), 0);
    EXPECT_EQ(scratch.read("hash.txt"), "");
    EXPECT_EQ(scratch.read("why.txt").rfind(
                  "zorvane: cannot load libcrypt to hash the secret: " + lib + "libcrypt.so.1", 0),
              0u)
        << scratch.read("why.txt");

    ::setenv("LD_LIBRARY_PATH", lib.c_str(), 1);
    Server server(scratch);
    ::unsetenv("LD_LIBRARY_PATH");
    ASSERT_GT(server.port(), 0) << scratch.read("socat.err");
    const int refused = connectTo(server.port());
    ASSERT_GE(refused, 0);
    TelnetCaller anna(refused);
    anna.send("\0abc-secret\0[ABC]Anna\0ansi/38400\0"s);
    EXPECT_TRUE(anna.waitForClose());
    ::close(refused);
    EXPECT_TRUE(logShows(scratch, "refused: secret for [ABC] not checked: " + lib))
        << scratch.read("ZORVANE.LOG");
    const int let = connectTo(server.port());
    ASSERT_GE(let, 0);
    TelnetCaller gus(let, 24, 80);
    gus.send("\0gus\0[GHI]Gus\0ansi/38400\0"s);
    EXPECT_TRUE(gus.waitForText("ENTER")) << gus.raw() << scratch.read("ZORVANE.LOG");
    ::close(let);
    EXPECT_TRUE(logShows(scratch, "let in: [GHI] Gus's Hall"));
}

// Debian's rlogin client in a pseudo-terminal of 100 x 30: it sends the
// login name it runs as, the caller's name and the terminal, answers the
// server's urgent byte with its window size, and shows the game.
TEST(RloginE2E, DebiansRloginClientPlays) {
    if (::access("/usr/bin/socat", X_OK) != 0) GTEST_SKIP() << "socat is not installed";
    const char* client = "/usr/bin/rsh-redone-rlogin";
    if (::access(client, X_OK) != 0) GTEST_SKIP() << "rsh-redone-client is not installed";
    Scratch scratch;
    writeMembers(scratch);
    Server server(scratch);
    ASSERT_GT(server.port(), 0) << scratch.read("socat.err");
    PtyHarness terminal(30, 100);
    terminal.startProgram(
        client, {"-l", "[GHI]Real-Caller", "-p", std::to_string(server.port()), "127.0.0.1"},
        {"TERM=ansi"});
    ASSERT_TRUE(terminal.waitForText("ENTER"))
        << terminal.screenText() << scratch.read("ZORVANE.LOG");
    terminal.send("\r");
    ASSERT_TRUE(terminal.waitForText("Coin Left")) << terminal.screenText();
    terminal.resize(20, 70);
    ASSERT_TRUE(terminal.waitForText("Your screen is 70 x 20")) << terminal.screenText();
    terminal.resize(30, 100);
    ASSERT_TRUE(terminal.waitForText("Coin Left")) << terminal.screenText();
    terminal.send("\x1b");
    EXPECT_TRUE(terminal.waitForExit());
    EXPECT_TRUE(logShows(scratch, "let in: [GHI] Gus's Hall, terminal ansi"));
    EXPECT_TRUE(logShows(scratch, "(rlogin)")) << scratch.read("ZORVANE.LOG");
}

}  // namespace
}  // namespace zorvane::e2e
