// Whether standard error is the caller's line, over the kinds of line a
// BBS hands a door: one pty for all three descriptors, a socket, a file.
#include "line/sysop_stderr.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "tests/support/temp_folder.h"

namespace zorvane::door {
namespace {

// Runs the check in a child whose stderr is errFd: its answer.
bool askedWithStderr(int errFd, int outFd) {
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(errFd, STDERR_FILENO);
        ::_exit(standardErrorIsCallersLine(outFd) ? 1 : 0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

TEST(SysopStderr, IsTheCallersLineWhenBothAreOneFileOrBothTerminals) {
    testing::TempFolder folder;
    int master = -1, slave = -1, master2 = -1, slave2 = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(::openpty(&master2, &slave2, nullptr, nullptr, nullptr), 0);
    int pair[2], other[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, other), 0);
    const int file = ::open(folder.file("stderr.txt").c_str(), O_WRONLY | O_CREAT, 0600);
    const int dupOfSocket = ::dup(pair[0]);
    struct Case {
        const char* row;
        int err, out;
        bool callers;
    } cases[] = {
        {"one pty for all three", slave, slave, true},
        {"a second terminal: may be the same screen", slave2, slave, true},
        {"the caller's socket, dup'd", dupOfSocket, pair[0], true},
        {"a file, the caller on a pty", file, slave, false},
        {"a file, the caller on a socket", file, pair[0], false},
        {"another socket", other[0], pair[0], false},
        {"a terminal, the caller on a socket", slave, pair[0], false},
    };
    for (const auto& c : cases) EXPECT_EQ(askedWithStderr(c.err, c.out), c.callers) << c.row;
    for (int fd :
         {master, slave, master2, slave2, pair[0], pair[1], other[0], other[1], file, dupOfSocket})
        ::close(fd);
}

}  // namespace
}  // namespace zorvane::door
