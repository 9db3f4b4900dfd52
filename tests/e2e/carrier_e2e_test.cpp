// A caller who goes away on a real TCP socket: the door notices at once,
// whatever it was waiting for, logs it once, empties the node's slot and
// records no score.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/e2e/socket_visit.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_count.h"

namespace zorvane::e2e {
namespace {

using zorvane::testing::readBytes;

constexpr const char* kIni =
    "OperatingSystem = 0\r\nStartCredit = 100\r\nMinimumCredit = 10\r\n"
    "MaximumCredit = 50\r\nMaximumToWin = 5000\r\nResetMachine = No\r\nAliasMode = No\r\n";

using testing::count;

enum class Leave { Close, Reset, Hangup };

TEST(CarrierE2E, ACallerWhoGoesEndsTheVisitAtOnce) {
    struct Case {
        const char* row;
        bool atMenu;  // else at the title's Enter prompt
        Leave how;
        const char* logged;
    } cases[] = {
        {"closed at the title", false, Leave::Close, "caller hung up"},
        {"closed at the menu", true, Leave::Close, "caller hung up"},
        {"reset at the menu", true, Leave::Reset, "caller hung up"},
        {"SIGHUP at the menu", true, Leave::Hangup, "visit ended by SIGHUP"},
    };
    for (const auto& c : cases) {
        testing::TempFolder folder;
        const std::string dir = folder.dir();
        std::ofstream(dir + "ZORVANE.INI", std::ios::binary) << kIni;

        LoopbackPair line;
        ASSERT_TRUE(line.open()) << c.row;
        DoorProcess door;
        door.pid = spawnDoor(
            {"-m", dir, "--log", dir + "ZORVANE.LOG", "-S", std::to_string(line.door), "--telnet",
             "-E", "utf8", "-N", "3", "--max-nodes", "4", "--pause-scale", "0"},
            dir + "err.txt");
        ASSERT_GT(door.pid, 0) << c.row;
        line.closeDoorEnd();
        TelnetCaller caller(line.caller);
        ASSERT_TRUE(caller.waitForText("ENTER")) << c.row;
        if (c.atMenu) {
            caller.send("\r");
            ASSERT_TRUE(caller.waitForText("Coin Left")) << c.row;
        }
        ASSERT_EQ(readBytes(dir + "VOROVU.ON").substr(62, 17), "Using Zorvane 1.0") << c.row;

        const auto left = SteadyClock::now();
        switch (c.how) {
            case Leave::Close:
                ::close(line.caller);
                break;
            case Leave::Reset: {
                linger hard{1, 0};  // close with RST: the door's read fails
                ::setsockopt(line.caller, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
                ::close(line.caller);
                break;
            }
            case Leave::Hangup:
                ::kill(door.pid, SIGHUP);
                break;
        }
        if (c.how != Leave::Hangup) line.caller = -1;
        auto status = door.waitExit(kPatience);
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - left);
        ASSERT_TRUE(status) << c.row << ": still running long after the caller left";
        std::cout << "[          ] " << c.row << ": ended after " << took.count() << " ms\n";
        if (c.how == Leave::Hangup)
            EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGHUP) << c.row;
        else
            EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << c.row << " " << *status;

        std::string log = readBytes(dir + "ZORVANE.LOG");
        // Whom the visit was for, its end, and what the door learnt of the
        // terminal.
        EXPECT_EQ(count(log, "node 3  Zorvane 1.1 : "), 3u) << c.row << "\n" << log;
        EXPECT_EQ(count(log, "node 3  Zorvane 1.1 : visit begins: "), 1u) << c.row << "\n" << log;
        EXPECT_EQ(count(log, "node 3  Zorvane 1.1 : terminal "), 1u) << c.row << "\n" << log;
        EXPECT_EQ(count(log, c.logged), 1u) << c.row << "\n" << log;
        std::string slots = readBytes(dir + "VOROVU.ON");
        ASSERT_EQ(slots.size(), 124u) << c.row;
        EXPECT_EQ(slots.substr(62, 31), std::string(31, '\0')) << c.row << ": the slot is emptied";
        EXPECT_FALSE(std::filesystem::exists(dir + "ZORVANE.SCO")) << c.row << ": no score";
    }
}

}  // namespace
}  // namespace zorvane::e2e
