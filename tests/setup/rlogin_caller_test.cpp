#include "setup/rlogin_caller.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setup/secret_hash.h"
#include "tests/support/scripted_connection.h"
#include "tests/support/temp_folder.h"
#include "tests/support/virtual_clock.h"

namespace zorvane::door {
namespace {

using namespace std::string_literals;

struct Server {
    testing::TempFolder module;
    MemberList members;
    RefusalRecord record{module.dir()};
    testing::VirtualClock clock;
    std::vector<std::string> log;
    std::vector<int> sleeps;
    int64_t wall = 1'800'000'000;

    Server() {
        std::string error;
        const std::string content =
            "[ABC]\nName = Anna's Board\nSecret = " + makeSecretHash("abc-secret") +
            "\nDashIsSpace = yes\n";
        EXPECT_TRUE(parseMemberList(content, members, error)) << error;
    }

    // One caller from 203.0.113.5 sending bytes; what it was told.
    bool call(const std::string& bytes, std::string& told, RloginCaller& caller) {
        testing::ScriptedConnection line(clock);
        if (!bytes.empty()) line.arriveAt(clock.nowUs() + 100, bytes);
        RloginConnection rlogin(line);
        RloginWorld world;
        world.peer = parseAddressRange("203.0.113.5")->address;
        world.nowUs = [this] { return clock.nowUs(); };
        world.wallSeconds = [this] { return wall; };
        world.sleep = [this](int s) { sleeps.push_back(s); };
        world.log = [this](const std::string& l) { log.push_back(l); };
        const bool in = admitRloginCaller(rlogin, members, record, world, caller);
        told = line.written();
        return in;
    }
};

TEST(RloginCaller, AMemberIsLetInWithItsCallerAndTerminal) {
    Server server;
    std::string told;
    RloginCaller caller;
    ASSERT_TRUE(server.call("\0abc-secret\0[ABC]Anna-Berg\0ansi-bbs/38400\0"s, told, caller));
    EXPECT_EQ(told, "\0"s);
    EXPECT_EQ(caller.alias, "Anna Berg");
    EXPECT_EQ(caller.tag, "ABC");
    EXPECT_EQ(caller.bbsName, "Anna's Board");
    EXPECT_EQ(caller.terminalType, "ansi-bbs");
    ASSERT_EQ(server.log.size(), 1u);
    EXPECT_EQ(server.log[0],
              "rlogin caller from 203.0.113.5 let in: [ABC] Anna's Board, terminal ansi-bbs");

    RloginCaller coded;
    ASSERT_TRUE(server.call("\0abc-secret\0[ABC]Bo\0xtrn=ZORVANE\0"s, told, coded));
    EXPECT_EQ(server.log[1],
              "rlogin caller from 203.0.113.5 let in: [ABC] Anna's Board, door "
              "code ZORVANE");
}

// Each refusal: one line to the caller (rlogind's byte 1 first), one log
// line with the address and never the secret, no NUL; and an address that
// keeps failing waits longer each time.
TEST(RloginCaller, RefusalsAreOneLineEachAndSlowTheAddressDown) {
    Server server;
    const std::string cases[] = {
        "\0guess\0[ABC]Anna\0ansi\0"s,           // wrong secret
        "\0abc-secret\0[XYZ]Anna\0ansi\0"s,      // unknown tag
        "\xff\xfd\x18"s,                         // a telnet client
        "\0abc-secret\0"s,                       // never finished
        "\0abc-secret\0[ABC]\x1b\x1b\0ansi\0"s,  // nothing of a name
    };
    for (const std::string& bytes : cases) {
        std::string told;
        RloginCaller caller;
        EXPECT_FALSE(server.call(bytes, told, caller));
        EXPECT_TRUE(told.empty() || (told[0] == '\x01' && told.find('\0') == std::string::npos &&
                                     told.find("\r\n") == told.size() - 2))
            << told;
    }
    ASSERT_EQ(server.log.size(), 5u);
    for (const std::string& line : server.log) {
        EXPECT_EQ(line.rfind("rlogin caller from 203.0.113.5 refused: ", 0), 0u) << line;
        EXPECT_EQ(line.find("abc-secret"), std::string::npos) << line;
        EXPECT_EQ(line.find("guess"), std::string::npos) << line;
    }
    EXPECT_EQ(server.sleeps, (std::vector<int>{1, 2}));  // the 4th and 5th wait
}

}  // namespace
}  // namespace zorvane::door
