// Insert Coin and Quit: the refusals in their order, the coins moved, and
// what quitting records.
#include "game/coin_slot.h"

#include <gtest/gtest.h>

#include "files/node_activity.h"
#include "tests/game/machine_fixture.h"
#include "tests/support/temp_folder.h"

namespace zorvane {
namespace {

using testing::MachineFixture;
using testing::readBytes;
using testing::TempFolder;

TEST(CoinSlot, InsertCoinRefusesInOrderOrMovesTheCoins) {
    struct Case {
        const char* name;
        int16_t coinLeft, inserted, minimumCredit, maximumCredit, maximumToWin;
        int column;           // 0: accepted, no notice
        const char* message;  // as it stands on row 20 from column
        int16_t coinLeftAfter, insertedAfter;
    } cases[] = {
        {"bank first, though short and full", 50, 100, 100, 100, 50, 32, "You broke the Bank!", 50,
         100},
        {"maximumToWin at the start credit", 100, 0, 10, 100, 100, 32, "You broke the Bank!", 100,
         0},
        {"maximumToWin 0 with nothing left", 0, 0, 10, 100, 0, 32, "You broke the Bank!", 0, 0},
        {"not enough money", 5, 0, 10, 100, 1000, 24, "You don't have enough money left!", 5, 0},
        {"bankrupt", 0, 0, 10, 100, 1000, 24, "You don't have enough money left!", 0, 0},
        {"machine full", 100, 100, 10, 100, 1000, 22, "The maximum amount you can insert is 100!",
         100, 100},
        {"exactly to the maximum", 100, 90, 10, 100, 1000, 0, nullptr, 90, 100},
        {"the whole credit", 10, 0, 10, 100, 1000, 0, nullptr, 0, 10},
        {"minimumCredit 0 moves nothing", 100, 0, 0, 100, 1000, 0, nullptr, 100, 0},
        {"a sum past 16 bits does not wrap", 100, 32760, 10, 32767, 1000, 22,
         "The maximum amount you can insert is 32767!", 100, 32760},
        {"a negative insert size moves nothing", 100, 0, -10, 100, 1000, 0, nullptr, 100, 0},
    };
    for (const auto& c : cases) {
        MachineFixture f;
        f.m.state.coinLeft = c.coinLeft;
        f.m.state.inserted = c.inserted;
        f.m.config.minimumCredit = c.minimumCredit;
        f.m.config.maximumCredit = c.maximumCredit;
        f.m.config.maximumToWin = c.maximumToWin;

        EXPECT_EQ(insertCoin(f.m), MenuNext::Counters) << c.name;
        EXPECT_EQ(f.m.state.coinLeft, c.coinLeftAfter) << c.name;
        EXPECT_EQ(f.m.state.inserted, c.insertedAfter) << c.name;
        if (c.message == nullptr) {
            EXPECT_TRUE(f.host.pauses.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(f.host.pauses.size(), 1u) << c.name;
        EXPECT_EQ(f.host.pauses[0].interval, 1000u) << c.name;
        const ScreenModel& shown = f.host.pauses[0].screen;
        std::string text = c.message;
        EXPECT_EQ(shown.text(20, c.column, c.column + static_cast<int>(text.size()) - 1), text)
            << c.name;
        EXPECT_EQ(shown.text(20, 1, c.column - 1), std::string(c.column - 1, ' ')) << c.name;
        // First letters in white; the number of the machine-full message too.
        EXPECT_EQ(shown.at(c.column, 20).attr, 0x0F) << c.name;
        EXPECT_EQ(shown.at(c.column + 1, 20).attr, 0x07) << c.name;
        if (c.column == 22) {
            int number = c.column + 37;
            EXPECT_EQ(shown.at(number, 20).attr, 0x0F) << c.name;
            EXPECT_EQ(shown.at(c.column + static_cast<int>(text.size()) - 1, 20).attr, 0x07)
                << c.name;
        }
    }
}

struct QuitRun {
    TempFolder folder;
    MachineFixture f;
    QuitRun(int16_t coinLeft, int16_t inserted) {
        f.host.setDataDirectory(folder.dir());
        f.host.moduleDir = folder.dir();
        f.host.setUser("Quinn");
        f.m.config.startCredit = 100;
        f.m.state.coinLeft = coinLeft;
        f.m.state.inserted = inserted;
        writeNodeActivity(f.host, "Using Zorvane 1.0");
        f.host.calls.clear();
        f.host.keys("\r");
    }
    bool quit() {
        try {
            quitMachine(f.m);
        } catch (const ModuleEnded&) {
            return true;
        }
        return false;
    }
    std::string scoreFile() const { return readBytes(folder.file("ZORVANE.SCO")); }
};

// Rows 24 up to 2 blanked in black, the cursor to row 3, the slot emptied
// (the OS/2 test is its only host call), and the end.
std::vector<std::string> wipeCalls() {
    std::vector<std::string> calls = {"setColour 00"};
    for (int row = 24; row >= 2; --row) {
        calls.push_back("gotoXY 1," + std::to_string(row));
        calls.push_back("setColour 00");
        calls.push_back("clearToEol");
    }
    calls.push_back("gotoXY 1,3");
    calls.push_back("int 2F ax=4010 bx=0000 cx=0000 dx=0000");
    return calls;
}

TEST(CoinSlot, QuitWithTheStartCreditRecordsNothing) {
    QuitRun run(100, 30);  // won and lost along the way, 30 still inserted
    ASSERT_TRUE(run.quit());
    EXPECT_FALSE(testing::exists(run.folder.file("ZORVANE.SCO")));
    EXPECT_TRUE(run.f.host.waits.empty());
    EXPECT_EQ(run.f.host.calls, wipeCalls());
    EXPECT_EQ(readBytes(run.folder.file("VOROVU.ON")), std::string(31, '\0'));
}

TEST(CoinSlot, QuitRecordsTheCreditAloneAndKeepsRowOne) {
    struct Case {
        const char* name;
        int16_t coinLeft, inserted;
    } cases[] = {{"coins in the machine are lost", 250, 40}, {"after a bankruptcy", 0, 0}};
    for (const auto& c : cases) {
        QuitRun run(c.coinLeft, c.inserted);
        ASSERT_TRUE(run.quit()) << c.name;
        std::string file = run.scoreFile();
        ASSERT_EQ(file.size(), 520u) << c.name;
        EXPECT_EQ(file.substr(0, 6), std::string("Quinn\0", 6)) << c.name;
        EXPECT_EQ(static_cast<uint8_t>(file[500]) | static_cast<uint8_t>(file[501]) << 8,
                  c.coinLeft)
            << c.name;
        EXPECT_EQ(run.f.host.waits.size(), 1u) << c.name;  // the table's Enter prompt

        std::vector<std::string> tail(
            run.f.host.calls.end() - static_cast<long>(wipeCalls().size()), run.f.host.calls.end());
        EXPECT_EQ(tail, wipeCalls()) << c.name;
        const ScreenModel& s = run.f.host.screen;
        EXPECT_EQ(s.at(13, 1).ch, 0xDB) << c.name;  // the top of the block letters
        for (int y = 2; y <= 24; ++y) {
            EXPECT_EQ(s.text(y), std::string(80, ' ')) << c.name << " row " << y;
            EXPECT_EQ(s.at(1, y).attr, 0x00) << c.name << " row " << y;
        }
        EXPECT_EQ(readBytes(run.folder.file("VOROVU.ON")), std::string(31, '\0')) << c.name;
    }
}

}  // namespace
}  // namespace zorvane
