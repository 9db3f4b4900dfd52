// --connect, as ENiGMA½ runs socket doors: the BBS listens on a port of its
// own for this caller, and the door connects there.
#include <gtest/gtest.h>

#include "tests/e2e/socket_visit.h"
#include "tests/support/temp_folder.h"

namespace zorvane::e2e {
namespace {

using zorvane::testing::TempFolder;

// A listening loopback socket on a port the kernel picks.
struct BbsPort {
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int port = 0;
    BbsPort() {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
            ::listen(listener, 1) == 0 &&
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
            port = ntohs(addr.sin_port);
    }
    ~BbsPort() { ::close(listener); }
    int acceptWithin(int ms) {
        pollfd p{listener, POLLIN, 0};
        return ::poll(&p, 1, ms) == 1 ? ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC) : -1;
    }
};

TEST(ConnectBackE2E, TheDoorConnectsToTheBbsAndPlaysThere) {
    for (bool telnet : {false, true}) {
        TempFolder folder;
        BbsPort bbs;
        ASSERT_NE(bbs.port, 0);
        std::vector<std::string> args{"--connect",
                                      "127.0.0.1:" + std::to_string(bbs.port),
                                      "-m",
                                      folder.dir(),
                                      "--pause-scale",
                                      "0"};
        if (telnet) args.push_back("--telnet");
        DoorProcess door{spawnDoor(args, folder.file("stderr"))};
        const int line = bbs.acceptWithin(5000);
        ASSERT_GE(line, 0) << "the door never connected";
        TelnetCaller caller(line);
        EXPECT_TRUE(caller.waitForText("has not been found.")) << caller.screenText();
        EXPECT_EQ(caller.commands().empty(), !telnet) << "telnet only when asked";
        caller.send("\r");
        EXPECT_TRUE(caller.waitForClose());
        EXPECT_EQ(door.waitExit(kPatience), std::optional<int>(0));
        ::close(line);
    }
}

TEST(ConnectBackE2E, NoOneListeningIsABadSetup) {
    TempFolder folder;
    int port;
    {
        BbsPort gone;  // a port that was free a moment ago, closed again
        port = gone.port;
    }
    DoorProcess door{
        spawnDoor({"--connect", "127.0.0.1:" + std::to_string(port), "-m", folder.dir()},
                  folder.file("stderr"))};
    std::optional<int> status = door.waitExit(kPatience);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(WEXITSTATUS(*status), 2);
    EXPECT_NE(zorvane::testing::readBytes(folder.file("stderr")).find("cannot connect"),
              std::string::npos);
}

}  // namespace
}  // namespace zorvane::e2e
