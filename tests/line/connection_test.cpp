// The caller's line: a write to a caller who stopped reading, or who hung
// up, gives up instead of hanging the door.
#include "line/connection.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace zorvane::door {
namespace {

// A caller whose client stops reading but keeps the connection open: the
// write gives up after the stall limit instead of blocking the door for ever.
TEST(FdConnection, AWriteToACallerWhoStoppedReadingGivesUp) {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    int small = 4096;
    ::setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    FdConnection line(fds[0], fds[0]);
    line.setWriteStallMs(50);
    EXPECT_TRUE(line.writeAll("a screen the caller reads"));
    std::string flood(4 << 20, 'x');  // far beyond both socket buffers
    EXPECT_FALSE(line.writeAll(flood));
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST(FdConnection, AWriteToAClosedSocketFailsWithoutASignal) {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    ::close(fds[1]);
    FdConnection line(fds[0], fds[0]);
    EXPECT_FALSE(line.writeAll("anyone there?"));  // EPIPE, and no SIGPIPE kills the test
    ::close(fds[0]);
}

}  // namespace
}  // namespace zorvane::door
