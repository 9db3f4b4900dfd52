// The menu loop: highlights and display texts, the key table, commands run
// by Enter, the Escape exit, the row-20 notice, and a long visit.
#include <gtest/gtest.h>
#include <pthread.h>

#include <filesystem>
#include <string>

#include "game/machine_screen.h"
#include "terminal/key_reader.h"
#include "tests/game/machine_fixture.h"
#include "tests/support/temp_folder.h"

namespace zorvane {
namespace {

using testing::attrsOf;
using testing::MachineFixture;
using testing::readBytes;
using testing::TempFolder;
using testing::writeBytes;

struct ItemLook {
    int16_t item;
    int column;
    std::string highlighted, highlightedAttrs;
    std::string plain, plainAttrs;
    std::string display, displayAttrs;
};

const ItemLook kItemLooks[] = {
    {kPlay, 10, "\xEC Play \xEC", "FFF7777F", "  Play  ", "77788888", "  Zorvane 1.1  ",
     "77F7777777F7FFF"},
    {kInsertCoin, 20, "\xEC Insert Coin \xEC", "FFF77777777777F", "  Insert Coin  ",
     "777888888888888", "by Tarnhollowen", "777F77777777777"},
    {kHighScores, 37, "\xEC High Scores \xEC", "FF77777F777777F", "  High Scores  ",
     "888888878888888", "  Zorvane 1.1  ", "77F7777777F7FFF"},
    {kHelp, 54, "\xEC Help \xEC", "FFF7777F", "  Help  ", "77788888", "by Tarnhollowen",
     "777F77777777777"},
    {kQuit, 64, "\xEC Quit \xEC", "FFF7777F", "  Quit  ", "77788888", " Score :   250 ",
     "FF7777777FFFFFF"},
};

int width(const std::string& s) {
    return static_cast<int>(s.size());
}

TEST(Menu, EachItemHighlightsAndShowsItsDisplayText) {
    for (const ItemLook& look : kItemLooks) {
        MachineFixture f;
        f.m.state.coinLeft = 250;
        f.m.state.selectedItem = look.item;
        ASSERT_TRUE(f.run());  // waits at the first key, then the script is dry
        const ScreenModel& s = f.host.screen;
        EXPECT_EQ(s.text(20, look.column, look.column + width(look.highlighted) - 1),
                  look.highlighted)
            << look.item;
        EXPECT_EQ(attrsOf(s, 20, look.column, width(look.highlighted)), look.highlightedAttrs)
            << look.item;
        EXPECT_EQ(s.text(5, 12, 26), look.display) << look.item;
        EXPECT_EQ(attrsOf(s, 5, 12, 15), look.displayAttrs) << look.item;
    }
}

TEST(Menu, MovingAwayLeavesThePlainTextOnTheBar) {
    for (const ItemLook& look : kItemLooks) {
        MachineFixture f;
        f.m.state.selectedItem = look.item;
        f.host.hook(keys::kRight);
        ASSERT_TRUE(f.run());
        const ScreenModel& s = f.host.screen;
        EXPECT_EQ(s.text(20, look.column, look.column + width(look.plain) - 1), look.plain)
            << look.item;
        EXPECT_EQ(attrsOf(s, 20, look.column, width(look.plain)), look.plainAttrs) << look.item;
    }
}

// One key at the menu: where the highlight goes, and whether an Enter is
// queued to run the item.
TEST(Menu, KeyTable) {
    struct Case {
        const char* name;
        int16_t from;
        int16_t key;  // a byte, or a navigation code through the hook
        int16_t to;
        bool queuesEnter;
    } cases[] = {
        {"4 moves left", kHelp, '4', kHighScores, false},
        {"4 wraps Play to Quit", kPlay, '4', kQuit, false},
        {"6 moves right", kPlay, '6', kInsertCoin, false},
        {"6 wraps Quit to Play", kQuit, '6', kPlay, false},
        {"Left moves left", kInsertCoin, keys::kLeft, kPlay, false},
        {"Left wraps Play to Quit", kPlay, keys::kLeft, kQuit, false},
        {"Right moves right", kHighScores, keys::kRight, kHelp, false},
        {"Right wraps Quit to Play", kQuit, keys::kRight, kPlay, false},
        {"H", kPlay, 'H', kHelp, true},
        {"h", kPlay, 'h', kHelp, true},
        {"I", kQuit, 'I', kInsertCoin, true},
        {"i", kQuit, 'i', kInsertCoin, true},
        {"P", kQuit, 'P', kPlay, true},
        {"p on Play itself", kPlay, 'p', kPlay, true},
        {"Q", kPlay, 'Q', kQuit, true},
        {"q", kPlay, 'q', kQuit, true},
        {"S", kPlay, 'S', kHighScores, true},
        {"s", kPlay, 's', kHighScores, true},
        {"unknown letter", kHelp, 'x', kHelp, false},
        {"unknown digit", kHelp, '5', kHelp, false},
        {"Up is not in the table", kHelp, keys::kUp, kHelp, false},
    };
    for (const Case& c : cases) {
        MachineFixture f;
        f.m.state.selectedItem = c.from;
        // The queued Enter is refused, so the item does not run and the
        // visit ends once the key is handled.
        f.host.typeAheadFull = true;
        if (c.key > 0xFF) {
            f.host.hook(c.key);
        } else {
            f.host.key(static_cast<uint8_t>(c.key));
        }
        ASSERT_TRUE(f.run()) << c.name;
        EXPECT_EQ(f.m.state.selectedItem, c.to) << c.name;
        EXPECT_EQ(f.host.callsStartingWith("int 16 refused 13").size(), c.queuesEnter ? 1u : 0u)
            << c.name;
        // The highlight is drawn again on the item the key left selected.
        const ItemLook& look = kItemLooks[c.to - 1];
        EXPECT_EQ(f.host.screen.text(20, look.column, look.column + width(look.highlighted) - 1),
                  look.highlighted)
            << c.name;
    }
}

// A hotkey queues Enter, and the next read runs the item: Play with nothing
// inserted shows its notice, Help and High Scores come back to a whole new
// machine screen with the highlight still on their item.
TEST(Menu, QueuedEnterRunsTheItem) {
    TempFolder data;
    struct Case {
        const char* keys;
        int16_t item;
        bool wholeScreen;
    } cases[] = {
        {"P", kPlay, false},
        {"h\r", kHelp, true},
        {"S\r", kHighScores, true},
    };
    for (const Case& c : cases) {
        MachineFixture f;
        f.host.setDataDirectory(data.dir());
        f.m.state.selectedItem = kQuit;
        f.host.keys(c.keys);
        ASSERT_TRUE(f.run()) << c.keys;
        EXPECT_EQ(f.m.state.selectedItem, c.item) << c.keys;
        if (c.wholeScreen) {
            EXPECT_GE(f.host.screen.clears(), 2) << c.keys;
            EXPECT_EQ(f.host.screen.text(19), std::string(80, '\xC4')) << c.keys;
        } else {
            ASSERT_EQ(f.host.pauses.size(), 1u) << c.keys;
            EXPECT_EQ(f.host.pauses[0].interval, 1000u);
        }
        const ItemLook& look = kItemLooks[c.item - 1];
        EXPECT_EQ(f.host.screen.text(20, look.column, look.column + width(look.highlighted) - 1),
                  look.highlighted)
            << c.keys;
    }
}

// With the type-ahead buffer full a hotkey only moves the highlight; Enter
// then runs the item.
TEST(Menu, HotkeyWithFullBufferOnlyMoves) {
    MachineFixture f;
    f.host.typeAheadFull = true;
    f.host.keys("p");
    ASSERT_TRUE(f.run());
    EXPECT_TRUE(f.host.pauses.empty());

    MachineFixture g;
    g.host.typeAheadFull = true;
    g.m.state.selectedItem = kHelp;
    g.host.keys("p\r");
    ASSERT_TRUE(g.run());
    ASSERT_EQ(g.host.pauses.size(), 1u);  // the no-stake notice
}

TEST(Menu, EscapeClearsEveryRowEmptiesTheSlotAndRecordsNoScore) {
    TempFolder folder;
    std::filesystem::path dir = folder.path();
    MachineFixture f;
    f.host.setDataDirectory(dir.string() + "/");
    f.host.moduleDir = dir.string() + "/";
    f.m.state.coinLeft = 90;
    f.m.state.inserted = 10;
    f.host.randValues = {10, 10, 10};  // three Bars: 110 won
    std::string playing = "Using Zorvane 1.0";
    writeBytes((dir / "VOROVU.ON").string(), playing + std::string(31 - playing.size(), '\0'));
    f.host.keys("\r\x1b");
    f.host.endWhenExhausted = false;  // the Escape alone must end the visit
    ASSERT_TRUE(f.run());
    EXPECT_EQ(f.m.state.coinLeft, 200);

    const ScreenModel& s = f.host.screen;
    for (int y = 1; y <= 24; ++y) {
        EXPECT_EQ(s.text(y), std::string(80, ' ')) << "row " << y;
        EXPECT_EQ(attrsOf(s, y, 1, 80), std::string(80, '0')) << "row " << y;
    }
    EXPECT_EQ(s.cursorX(), 1);
    EXPECT_EQ(s.cursorY(), 3);
    // No score recorded; the node's slot is empty again, and the log says why.
    EXPECT_FALSE(std::filesystem::exists(dir / "ZORVANE.SCO"));
    EXPECT_EQ(readBytes((dir / "VOROVU.ON").string()), std::string(31, '\0'));
    EXPECT_EQ(f.host.logLines, (std::vector<std::string>{"Zorvane 1.1 : User wins 110 Coins",
                                                         "Zorvane 1.1 : caller left with Escape"}));
}

TEST(Menu, NoticeShowsOnRowTwentyThenTheMenuBarReturns) {
    MachineFixture f;
    drawMachineScreen(f.m);
    MenuNext next = showMenuNotice(f.m, 22, "@X0FT@X07he maximum amount you can insert is @X0F",
                                   "%i", 100, "@X07!");
    EXPECT_EQ(next, MenuNext::Counters);
    ASSERT_EQ(f.host.pauses.size(), 1u);
    EXPECT_EQ(f.host.pauses[0].interval, 1000u);
    const ScreenModel& during = f.host.pauses[0].screen;
    std::string message = "The maximum amount you can insert is 100!";
    EXPECT_EQ(during.text(20),
              std::string(21, ' ') + message + std::string(80 - 21 - message.size(), ' '));
    EXPECT_EQ(attrsOf(during, 20, 1, 21), std::string(21, '0'));
    EXPECT_EQ(attrsOf(during, 20, 22, static_cast<int>(message.size())),
              "F" + std::string(36, '7') + "FFF7");
    EXPECT_EQ(attrsOf(during, 20, 63, 18), std::string(18, '0'));

    // Afterwards columns 1 to 69 are the menu bar again and the rest of the
    // row stays as the notice cleared it: nothing of the message is left.
    MachineFixture fresh;
    drawMachineScreen(fresh.m);
    for (int x = 1; x <= 69; ++x)
        EXPECT_EQ(f.host.screen.at(x, 20), fresh.host.screen.at(x, 20)) << "column " << x;
    EXPECT_EQ(f.host.screen.text(20, 70, 80), std::string(11, ' '));
}

// A visit of 100,000 plays and as many unknown keys on a 1 MiB stack: a
// menu that re-entered itself per command would need far more.
TEST(Menu, LongVisitRunsInFixedStack) {
    struct Visit {
        MachineFixture f;
        bool ended = false;
    } visit;
    visit.f.host.recordOutput = false;
    for (int i = 0; i < 100000; ++i) visit.f.host.keys("px");
    auto body = [](void* arg) -> void* {
        auto* v = static_cast<Visit*>(arg);
        v->ended = v->f.run();
        return nullptr;
    };
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 1 << 20);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attr, body, &visit), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    EXPECT_TRUE(visit.ended);
    EXPECT_EQ(visit.f.host.pauses.size(), 100000u);  // one notice per Play
    EXPECT_EQ(visit.f.m.state.selectedItem, kPlay);
}

}  // namespace
}  // namespace zorvane
