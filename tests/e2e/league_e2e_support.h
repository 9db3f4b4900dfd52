// What the league's end-to-end tests share: starting programs (binkd, the
// league commands) with their output in a file, loopback ports, and the
// visits that put a score on a member and read the league's table back.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/pty_harness.h"

namespace zorvane::e2e {

inline std::string findBinkd() {
    for (const char* path : {"/usr/sbin/binkd", "/usr/bin/binkd", "/usr/local/sbin/binkd"})
        if (::access(path, X_OK) == 0) return path;
    return "";
}

// A loopback port nobody listens on now.
inline int freePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
    ::close(fd);
    return ntohs(a.sin_port);
}

inline bool listening(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

// Whom a started program runs as: uid -1 leaves the test's own account.
struct Account {
    uid_t uid = static_cast<uid_t>(-1);
    gid_t gid = 0;
    std::vector<gid_t> groups;
    mode_t umask = 022;
};

// Starts args[0] with its output appended to output, standard input empty.
inline pid_t spawn(const std::vector<std::string>& args, const std::string& output,
                   const Account& as = {}) {
    pid_t pid = ::fork();
    if (pid == 0) {
        int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        int in = ::open("/dev/null", O_RDONLY);
        ::dup2(in, 0);
        ::umask(as.umask);
        if (as.uid != static_cast<uid_t>(-1) &&
            (::setgroups(as.groups.size(), as.groups.data()) != 0 || ::setgid(as.gid) != 0 ||
             ::setuid(as.uid) != 0))
            ::_exit(126);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

// Runs a program to its end, at most 60 s: its exit status, or -1.
inline int runToEnd(const std::vector<std::string>& args, const std::string& output,
                    const Account& as = {}) {
    pid_t pid = spawn(args, output, as);
    for (int waited = 0; waited < 6000; ++waited) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return -1;
}

inline const char* const kLeagueGameSettings =
    "StartCredit = 100\r\nMinimumCredit = 10\r\nMaximumCredit = 50\r\n"
    "MaximumToWin = 5000\r\nResetMachine = No\r\nAliasMode = No\r\n";

// One caller's visit: insert, play, quit; the score goes into the local
// table as always.
inline void playAndQuit(const std::string& moduleDir, const std::string& dataDir,
                        const std::string& caller, int seed) {
    PtyHarness pty;
    pty.start({"--module-dir", moduleDir, "--data-dir", dataDir, "--seed", std::to_string(seed),
               "--pause-scale", "0", "-E", "utf8", "--user", caller, "--idle-timeout", "0"});
    ASSERT_TRUE(pty.waitForText("Press [ENTER] to continue")) << pty.screenText();
    pty.send("\r");
    ASSERT_TRUE(pty.waitForText("Coin Left :")) << pty.screenText();
    pty.send("i");
    ASSERT_TRUE(pty.waitForText("Inserted :    10")) << pty.screenText();
    pty.send("p");
    ASSERT_TRUE(pty.waitForText("Inserted :     0")) << pty.screenText();
    pty.send("q");
    ASSERT_TRUE(pty.waitForText(caller)) << pty.screenText();
    pty.send("\r");
    ASSERT_TRUE(pty.waitForExit());
}

// High Scores on a member: its own table, then after Enter the league's.
inline std::string leagueScreenOf(const std::string& moduleDir, const std::string& dataDir) {
    PtyHarness pty;
    pty.start({"--module-dir", moduleDir, "--data-dir", dataDir, "--pause-scale", "0", "-E", "utf8",
               "--user", "Looker", "--idle-timeout", "0"});
    pty.waitForText("Press [ENTER] to continue");
    pty.send("\r");
    pty.waitForText("Coin Left :");
    pty.send("s");
    pty.waitForText("Score");
    pty.send("\r");
    pty.waitForText("Fruit League");
    pty.settle(std::chrono::milliseconds(300));
    std::string screen = pty.screenText();
    pty.send("\r\x1b");
    pty.waitForExit();
    return screen;
}

}  // namespace zorvane::e2e
