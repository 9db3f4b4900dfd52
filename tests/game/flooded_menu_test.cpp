// A caller flooding keys: the screens the waiting keys would replace at once
// are left out, and the visit is otherwise the one an unhurried caller has:
// the same keys taken, the same state, logs and pauses, the same last screen.
#include <gtest/gtest.h>

#include <string>

#include "tests/game/machine_fixture.h"
#include "tests/support/screen_look.h"
#include "tests/support/temp_folder.h"

namespace zorvane {
namespace {

using testing::MachineFixture;
using testing::screenLook;
using testing::TempFolder;

std::string repeat(const std::string& keys, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += keys;
    return out;
}

struct Visit {
    std::string last;                 // the screen the module ended on
    std::vector<std::string> calls;   // every call but drawing: keys, pauses, logs
    std::vector<std::string> pauses;  // the screen at each pause
    MachineState state;
    int clears;
};

Visit play(const std::string& keys, bool flooding, const TempFolder& data, const char* bbsTag) {
    MachineFixture f;
    f.host.setDataDirectory(data.dir());
    f.host.bbsTag = bbsTag;
    f.host.recordOutput = false;
    f.host.flooding = flooding;
    f.host.keys(keys);
    EXPECT_TRUE(f.run());
    Visit v{screenLook(f.host.screen), f.host.calls, {}, f.m.state, f.host.screen.clears()};
    for (const auto& p : f.host.pauses) v.pauses.push_back(screenLook(p.screen));
    return v;
}

TEST(FloodedMenu, LeavesOutScreensButNotKeysAndEndsOnTheSameScreen) {
    TempFolder data;
    struct Case {
        const char* name;
        std::string keys;
        const char* bbsTag;
        int floodClears;  // at most, where the unhurried visit clears 20 times or more
    } cases[] = {
        {"Help and back", repeat("H\r", 40), "", 2},
        {"ends at the menu, moved", repeat("H\r", 40) + "Z6", "", 2},
        {"moved round to Insert Coin", repeat("H\r", 40) + "Z66664\r", "", 2},
        {"ends at Help", repeat("H\r", 40) + "H", "", 2},
        {"ends at Help under junk", repeat("H\r", 20) + "HZZ\x1b[C", "", 2},
        {"High Scores and back", repeat("S\r", 20) + "S", "", 2},
        {"a door server's caller's two tables", repeat("S\r\r", 20) + "S\r", "ZV", 2},
        // Insert Coin, Play and the notices draw onto the machine screen
        // between the screen changes; arrows move the highlight.
        {"a mix", repeat("H\rIS\r6\x1b[D\r\rIIPh\r", 6), "", 14},
        {"Escape after a flood", repeat("H\r", 20) + "\x1b", "", 1},
    };
    for (const Case& c : cases) {
        const Visit calm = play(c.keys, false, data, c.bbsTag);
        const Visit flood = play(c.keys, true, data, c.bbsTag);
        EXPECT_EQ(flood.last, calm.last) << c.name;
        EXPECT_EQ(flood.calls, calm.calls) << c.name;
        EXPECT_EQ(flood.pauses, calm.pauses) << c.name << ": a pause shows a screen";
        EXPECT_EQ(flood.state.coinLeft, calm.state.coinLeft) << c.name;
        EXPECT_EQ(flood.state.inserted, calm.state.inserted) << c.name;
        EXPECT_EQ(flood.state.selectedItem, calm.state.selectedItem) << c.name;
        EXPECT_GE(calm.clears, 20) << c.name;
        EXPECT_LE(flood.clears, c.floodClears) << c.name;
    }
}

}  // namespace
}  // namespace zorvane
