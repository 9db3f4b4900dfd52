// Each way a BBS starts the door, from the drop files it writes and the
// command line its own placeholders make, to the caller and line the door
// sets up.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "door/options.h"
#include "setup/caller_setup.h"
#include "tests/support/temp_folder.h"

namespace zorvane::door {
namespace {

namespace fs = std::filesystem;

const std::string kLaunch = std::string(ZORVANE_SOURCE_DIR) + "/tests/setup/fixtures/launch/";

std::string replaced(std::string text, const std::string& token, const std::string& with) {
    for (std::size_t at = text.find(token); at != std::string::npos; at = text.find(token, at))
        text.replace(at, token.size(), with), at += with.size();
    return text;
}

// The fixture folder copied into `to`, with @SOCKET@ in a drop file made
// the descriptor the BBS hands over.
void copyFixture(const std::string& name, const std::string& to, int socketFd) {
    const fs::path from = kLaunch + name;
    for (const auto& entry : fs::recursive_directory_iterator(from)) {
        const fs::path target = fs::path(to) / fs::relative(entry.path(), from);
        if (entry.is_directory()) {
            fs::create_directories(target);
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::ofstream(target, std::ios::binary)
            << replaced(text.str(), "@SOCKET@", std::to_string(socketFd));
    }
}

TEST(LaunchForms, EachBbsLaunchIsReadAsTheBbsMeantIt) {
    int sockets[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
    const int socket = sockets[0];
    int pipes[2];
    ASSERT_EQ(::pipe(pipes), 0);
    struct Row {
        const char* row;
        const char* fixture;
        std::vector<std::string> args;  // {dir}: the copied fixture; {socket}: the BBS's socket
        std::string realName, alias;
        int node;
        std::optional<int> minutes;
        bool onSocket;
        std::vector<std::string> notes;  // the log lines on what the door took instead
    } rows[] = {
        // ENiGMA½ 0.5.0, io: socket: its DOOR32.SYS says telnet with handle
        // -1 (core/dropfile.js, and the public report), the door talks on
        // standard input and output or --connect. 546 is its dummy time.
        {"ENiGMA½ DOOR32.SYS 2 / -1",
         "enigma_socket",
         {"-D", "{dir}/DOOR32.SYS", "-N", "3"},
         "Ada Lovelace",
         "countess",
         3,
         546,
         false,
         {"DOOR32.SYS says comm type 2 with handle -1, which is not open: standard input and "
          "output used"}},
        // ENiGMA½ 0.5.0, io: stdio: comm type 0 (the public report).
        {"ENiGMA½ DOOR32.SYS 0 / -1",
         "enigma_stdio",
         {"-D", "{dir}/DOOR32.SYS", "-N", "3"},
         "Ada Lovelace",
         "countess",
         3,
         546,
         false,
         {}},
        // WWIV 5.9 on Unix: line 1 always 0, the socket only as %H, line 9
        // the seconds left (bbs/dropfile.cpp, CreateDoor32SysDropFile; docs
        // "Replacable parameters": %E %N %H %T). The page says -S %H.
        {"WWIV socket chain, -D %E -N %N -S %H",
         "wwiv",
         {"-D", "{dir}/door32.sys", "-N", "1", "-S", "{socket}", "--telnet"},
         "Grace Hopper",
         "amazing",
         1,
         253,
         true,
         {"DOOR32.SYS line 4 says \"WWIV 5.9.0\", whose line 9 is seconds: 15180 s read as 253 "
          "minutes"}},
        {"WWIV with --time-left %T",
         "wwiv",
         {"-D", "{dir}/door32.sys", "-N", "1", "-S", "{socket}", "--telnet", "--time-left", "252"},
         "Grace Hopper",
         "amazing",
         1,
         252,
         true,
         {}},
        // Without -S the door does not guess past line 1's "local", but says
        // how to talk on the socket it found (the public report).
        {"WWIV socket chain without -S",
         "wwiv",
         {"-D", "{dir}/door32.sys", "-N", "1"},
         "Grace Hopper",
         "amazing",
         1,
         253,
         false,
         {"DOOR32.SYS line 4 says \"WWIV 5.9.0\", whose line 9 is seconds: 15180 s read as 253 "
          "minutes",
          "DOOR32.SYS says comm type 0 with handle {socket}, an open socket: standard input and "
          "output used (-S {socket} talks on the socket)"}},
        // WWIV's %R: a DOOR.SYS whose line 1 is "COM0", no colon
        // (CreateDoorSysDropFile); a BBS that writes only DOOR.SYS.
        {"WWIV DOOR.SYS, -D %R",
         "wwiv_door_sys",
         {"-D", "{dir}/door.sys"},
         "Grace Hopper",
         "amazing",
         1,
         253,
         false,
         {}},
        // WWIV's %D, aliases in use: the name on line 7 only
        // (CreateDoorInfoDropFile); a BBS that writes only DORINFO.
        {"WWIV DORINFO1.DEF, -D %D -N %N",
         "wwiv_dorinfo",
         {"-D", "{dir}/dorinfo1.def", "-N", "1"},
         "amazing",
         "amazing",
         1,
         253,
         false,
         {}},
        // WWIV's own CHAIN.TXT (%C; create_chain_file's 31-line layout,
        // seconds left as "%8ld.00"); it holds no node.
        {"WWIV CHAIN.TXT, -D %C -N %N",
         "wwiv_chain",
         {"-D", "{dir}/chain.txt", "-N", "1"},
         "Grace Hopper",
         "amazing",
         1,
         253,
         false,
         {}},
        // DOOR.SYS dates with two-digit years, MM-DD-YY (MBSE's drop-file
        // page; a BBS may write either form).
        {"DOOR.SYS dates MM-DD-YY",
         "mbse",
         {"-D", "{dir}/DOOR.SYS"},
         "Edsger Dijkstra",
         "ewd",
         2,
         45,
         false,
         {}},
        // Magicka: doors.ini runs Command with the node as $1 and the socket
        // as $2 (docs/configuration/ini_files/doors.ini.txt); the drop files
        // are node<N>/ (src/doors.c, write_door32sys), its DOOR.SYS dated
        // MM-DD-YYYY. The page's wrapper: -D .../node$1 -N $1 -S $2 --telnet.
        {"Magicka, socket argument",
         "magicka",
         {"-D", "{dir}/node3", "-N", "3", "-S", "{socket}", "--telnet"},
         "Radia Perlman",
         "radia",
         3,
         60,
         true,
         {}},
        {"Magicka DOOR.SYS dates MM-DD-YYYY",
         "magicka",
         {"-D", "{dir}/node3/door.sys"},
         "Radia Perlman",
         "radia",
         3,
         60,
         false,
         {}},
        // Magicka for an SSH caller passes standard output (1) as the
        // "socket" (src/doors.c, rundoor), here a pipe: the door takes what it
        // finds.
        {"Magicka SSH caller, socket argument 1 that is no socket",
         "magicka",
         {"-D", "{dir}/node3", "-N", "3", "-S", "{pipe}"},
         "Radia Perlman",
         "radia",
         3,
         60,
         false,
         {"--socket {pipe} is a pipe: standard input and output used"}},
        // Talisman passes only the node; the drop file is temp/<node>/door.sys
        // (the public report; a Talisman door's README). The page's wrapper:
        // -D .../temp/$1 -N $1.
        {"Talisman, node only",
         "talisman",
         {"-D", "{dir}/temp/2", "-N", "2"},
         "Linus Torvalds",
         "torvalds",
         2,
         30,
         false,
         {}},
    };
    for (const Row& r : rows) {
        zorvane::testing::TempFolder folder;
        copyFixture(r.fixture, folder.dir(), socket);
        std::vector<std::string> args{"zorvane", "-m", folder.dir()};
        for (const std::string& a : r.args)
            args.push_back(replaced(
                replaced(replaced(a, "{dir}", folder.dir()), "{socket}", std::to_string(socket)),
                "{pipe}", std::to_string(pipes[1])));
        std::vector<const char*> argv;
        for (const std::string& a : args) argv.push_back(a.c_str());
        Options o;
        std::string error;
        ASSERT_EQ(parseOptions(static_cast<int>(argv.size()), argv.data(), o, error),
                  ParseOutcome::Run)
            << r.row << ": " << error;
        CallerSetup got;
        ASSERT_TRUE(setUpCaller(
            o, [] { return std::string("nobody"); }, got, error))
            << r.row << ": " << error;
        EXPECT_EQ(got.realName, r.realName) << r.row;
        EXPECT_EQ(got.alias, r.alias) << r.row;
        EXPECT_EQ(got.node, r.node) << r.row;
        EXPECT_EQ(got.minutesLeft, r.minutes) << r.row;
        EXPECT_EQ(got.socketFd, r.onSocket ? std::optional<int>(socket) : std::nullopt) << r.row;
        std::vector<std::string> notes;
        for (const std::string& n : r.notes)
            notes.push_back(replaced(replaced(n, "{socket}", std::to_string(socket)), "{pipe}",
                                     std::to_string(pipes[1])));
        EXPECT_EQ(got.notes, notes) << r.row;
    }
    for (int fd : {sockets[0], sockets[1], pipes[0], pipes[1]}) ::close(fd);
}

}  // namespace
}  // namespace zorvane::door
