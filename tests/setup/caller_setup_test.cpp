// Setting up the caller: the drop file and the options together, input that
// cannot be used refused, and DOOR32.SYS's socket handle.
#include "setup/caller_setup.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "door/options.h"
#include "tests/support/door32_sys.h"
#include "tests/support/temp_folder.h"

namespace zorvane::door {
namespace {

const LoginName kSysop = [] { return std::string("sysop"); };

using zorvane::testing::door32;
using zorvane::testing::TempFolder;
using zorvane::testing::writeBytes;

// The 52-line DOOR.SYS with the lines the door reads filled in.
std::string doorSys(int node, const std::string& name, int minutes, const std::string& graphics,
                    const std::string& alias) {
    std::vector<std::string> lines(52, "0");
    lines[0] = "COM1:";
    lines[3] = std::to_string(node);
    lines[9] = name;
    lines[18] = std::to_string(minutes);
    lines[19] = graphics;
    lines[35] = alias;
    std::string text;
    for (const auto& l : lines) text += l + "\r\n";
    return text;
}

std::string dorinfo(const std::string& first, const std::string& last, int graphics, int minutes) {
    return "SOME BBS\r\nSYS\r\nOP\r\nCOM0\r\n0 BAUD,N,8,1\r\n0\r\n" + first + "\r\n" + last +
           "\r\nTOWN\r\n" + std::to_string(graphics) + "\r\n20\r\n" + std::to_string(minutes) +
           "\r\n";
}

ParseOutcome parse(std::vector<std::string> args, Options& o) {
    std::vector<const char*> argv = {"zorvane"};
    for (const auto& a : args) argv.push_back(a.c_str());
    std::string error;
    return parseOptions(static_cast<int>(argv.size()), argv.data(), o, error);
}

TEST(CallerSetup, DropFileAndOptionsGiveTheCaller) {
    const std::string longName(60, 'x');
    struct Case {
        const char* row;
        const char* fileName;  // none: no drop file
        std::string content;
        std::vector<std::string> args;
        std::string realName, alias;
        bool ansi;
        int node;
        std::optional<int> minutes;
    } cases[] = {
        {"no drop file", nullptr, "", {}, "sysop", "", true, 1, {}},
        {"DOOR32.SYS",
         "door32.sys",
         door32(2, -1, "Ann Example", "Annie", "45", 1, 3),
         {},
         "Ann Example",
         "Annie",
         true,
         3,
         45},
        {"options win",
         "door32.sys",
         door32(2, -1, "Ann Example", "Annie", "45", 1, 3),
         {"--user", "Bob Other", "--alias", "bobby", "-N", "7", "--time-left", "5", "--no-ansi"},
         "Bob Other",
         "bobby",
         false,
         7,
         5},
        {"an empty --alias still wins",
         "door32.sys",
         door32(2, -1, "Ann Example", "Annie", "45", 1, 3),
         {"--alias", ""},
         "Ann Example",
         "",
         true,
         3,
         45},
        {"emulation 0 is no ANSI",
         "DOOR32.SYS",
         door32(0, -1, "Cy Plain", "cy", "10", 0, 2),
         {},
         "Cy Plain",
         "cy",
         false,
         2,
         10},
        {"Avatar includes ANSI",
         "door32.sys",
         door32(0, -1, "Di", "di", "10", 2, 2),
         {},
         "Di",
         "di",
         true,
         2,
         10},
        {"names cut to 35",
         "door32.sys",
         door32(2, -1, longName, longName, "10", 1, 1),
         {},
         std::string(35, 'x'),
         std::string(35, 'x'),
         true,
         1,
         10},
        {"option names cleaned and cut",
         nullptr,
         "",
         {"--user", "\x1b[2J" + longName, "--alias", "a\tb\x07"},
         "[2J" + std::string(32, 'x'),
         "a b",
         true,
         1,
         {}},
        {"a --user with nothing printable falls back to the drop file's name",
         "door32.sys",
         door32(2, -1, "Ann Example", "Annie", "45", 1, 3),
         {"--user", "\x1b\x07 \r\n"},
         "Ann Example",
         "Annie",
         true,
         3,
         45},
        {"an empty --user without a drop file is the login name",
         nullptr,
         "",
         {"--user", ""},
         "sysop",
         "",
         true,
         1,
         {}},
        {"DEL is a control byte in option names too",
         nullptr,
         "",
         {"--user", "Del\x7fia\x7f", "--alias", "\x7f dee"},
         "Delia",
         "dee",
         true,
         1,
         {}},
        {"option names lose their outer blanks",
         nullptr,
         "",
         {"--user", "  Ivy Lane\t", "--alias", " ivy "},
         "Ivy Lane",
         "ivy",
         true,
         1,
         {}},
        {"node 0 plays as node 1",
         "door32.sys",
         door32(2, -1, "Ed", "ed", "10", 1, 0),
         {},
         "Ed",
         "ed",
         true,
         1,
         10},
        {"DOOR.SYS",
         "DOOR.SYS",
         doorSys(4, "FRAN KEY", 33, "NG", "franny"),
         {},
         "FRAN KEY",
         "franny",
         false,
         4,
         33},
        {"DORINFO2.DEF",
         "DORINFO2.DEF",
         dorinfo("GIL", "MORE", 1, 12),
         {},
         "GIL MORE",
         "GIL MORE",
         true,
         2,
         12},
        {"DORINFO graphics 0",
         "dorinfo1.def",
         dorinfo("HAL", "", 0, 12),
         {"--alias", "hal"},
         "HAL",
         "hal",
         false,
         1,
         12},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        Options o;
        std::vector<std::string> args = c.args;
        if (c.fileName != nullptr) {
            writeBytes(folder.file(c.fileName), c.content);
            args.push_back("-D");
            args.push_back(folder.file(c.fileName));
        }
        ASSERT_EQ(parse(args, o), ParseOutcome::Run) << c.row;
        CallerSetup got;
        std::string error;
        int asked = 0;  // the user database is read only for a caller named nowhere else
        auto login = [&asked] {
            ++asked;
            return std::string("sysop");
        };
        ASSERT_TRUE(setUpCaller(o, login, got, error)) << c.row << ": " << error;
        EXPECT_EQ(asked, c.realName == "sysop" ? 1 : 0) << c.row;
        const CallerSetup& s = got;
        EXPECT_EQ(s.realName, c.realName) << c.row;
        EXPECT_EQ(s.alias, c.alias) << c.row;
        EXPECT_EQ(s.ansi, c.ansi) << c.row;
        EXPECT_EQ(s.node, c.node) << c.row;
        EXPECT_EQ(s.minutesLeft, c.minutes) << c.row;
        EXPECT_FALSE(got.socketFd) << c.row;
    }
}

TEST(CallerSetup, UnusableInputIsRefusedWithAReason) {
    TempFolder folder;
    writeBytes(folder.file("notes.txt"), "Dear sysop,\nplease read me.\n");
    writeBytes(folder.file("door32.sys"), "2\r\n-1\r\n");  // stops before the names
    struct Case {
        std::vector<std::string> args;
        const char* mentions;
    } cases[] = {
        {{"-D", folder.file("missing.sys")}, "missing.sys"},
        {{"-D", folder.file("notes.txt")}, "not a drop file"},
        {{"-D", folder.file("door32.sys")}, "DOOR32.SYS"},
    };
    for (const auto& c : cases) {
        Options o;
        ASSERT_EQ(parse(c.args, o), ParseOutcome::Run) << c.args[1];
        CallerSetup got;
        std::string error;
        EXPECT_FALSE(setUpCaller(o, kSysop, got, error)) << c.args[1];
        EXPECT_NE(error.find(c.mentions), std::string::npos) << c.args[1] << ": " << error;
    }
}

TEST(CallerSetup, Door32HandleIsUsedOnlyWhenItIsAnOpenSocket) {
    int sockets[2], pipes[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
    ASSERT_EQ(::pipe(pipes), 0);
    int closedFd = ::dup(pipes[0]);
    ::close(closedFd);
    struct Case {
        const char* row;
        int commType, handle;
        std::vector<std::string> args;
        std::optional<int> socketFd;
    } cases[] = {
        {"telnet, a socket", 2, sockets[0], {}, sockets[0]},
        {"telnet, -1", 2, -1, {}, std::nullopt},
        {"telnet, a pipe", 2, pipes[0], {}, std::nullopt},
        {"telnet, not open", 2, closedFd, {}, std::nullopt},
        {"local, a socket", 0, sockets[0], {}, std::nullopt},
        {"--socket wins", 2, sockets[0], {"-S", std::to_string(sockets[1])}, sockets[1]},
        // What a BBS passes for an SSH caller: standard input and output.
        {"-S -1", 2, sockets[0], {"-S", "-1"}, std::nullopt},
        {"-S not open", 2, sockets[0], {"-S", std::to_string(closedFd)}, std::nullopt},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        writeBytes(folder.file("door32.sys"),
                   door32(c.commType, c.handle, "Ann", "ann", "9", 1, 1));
        Options o;
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"-D", folder.dir()});  // a directory: found inside
        ASSERT_EQ(parse(args, o), ParseOutcome::Run) << c.row;
        CallerSetup got;
        std::string error;
        ASSERT_TRUE(setUpCaller(o, kSysop, got, error)) << c.row << ": " << error;
        EXPECT_EQ(got.socketFd, c.socketFd) << c.row;
    }
    for (int fd : {sockets[0], sockets[1], pipes[0], pipes[1]}) ::close(fd);
}

}  // namespace
}  // namespace zorvane::door
