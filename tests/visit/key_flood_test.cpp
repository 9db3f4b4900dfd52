// A key flood as the door tells it: the rate that makes one, the question
// the game asks before a screen, and a whole visit flooded with screen
// changes, which must end where an unhurried one ends with a fraction of
// the drawing.
#include "visit/key_flood.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "game/module.h"
#include "tests/support/door_host_rig.h"
#include "tests/support/screen_look.h"
#include "tests/support/temp_folder.h"

namespace zorvane::door {
namespace {

constexpr int64_t kMs = 1000;

TEST(KeyFlood, TellsAFloodFromTyping) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::size_t, int64_t>> reads;  // bytes, at
        bool flood;
    } cases[] = {
        {"63 bytes at once", {{63, 0}}, false},
        {"64 bytes at once", {{64, 0}}, true},
        {"a big read", {{5000, 0}}, true},
        {"32, and 32 100 ms later", {{32, 0}, {32, 100 * kMs}}, true},
        {"32, and 32 101 ms later", {{32, 0}, {32, 101 * kMs}}, false},
        {"a key after a flood", {{64, 0}, {1, 1000 * kMs}}, false},
    };
    for (const Case& c : cases) {
        KeyFlood flood;
        for (auto [bytes, at] : c.reads) flood.arrived(bytes, at);
        EXPECT_EQ(flood.on(), c.flood) << c.name;
    }
    // Keys one by one: a byte a millisecond is a flood, a typist's 30 ms
    // between keys (or a held key's repeat) is not.
    for (auto [gapMs, flooding] : {std::pair{1, true}, {30, false}}) {
        KeyFlood flood;
        for (int i = 0; i < 200; ++i) flood.arrived(1, i * gapMs * kMs);
        EXPECT_EQ(flood.on(), flooding) << gapMs << " ms apart";
    }
}

// The game's question on a scripted line, once a key of the first read is
// taken: true only in a flood with the key there, or there within the
// settle time; never a wait outside a flood, nor once it has stopped.
TEST(KeyFlood, TheDoorAnswersAtOnceOutsideAFloodAndWaitsOnceInOne) {
    const std::string flood(100, 'H');
    struct Case {
        const char* name;
        std::string first;  // arrives at 0
        int64_t nextAt;     // when the Enter after it arrives (none: 0)
        int64_t askAt;
        const char* keys;
        bool waiting;
        std::size_t lineWaits;  // waits on the line the question made
    } cases[] = {
        {"typing: a key waits", "HH", 0, 0, nullptr, false, 0},
        {"a flood: a key waits", flood, 0, 0, nullptr, true, 0},
        {"a flood: an Enter waits", flood + "\r", 0, 0, "\r", true, 0},
        {"a flood: no Enter comes", flood, 0, 0, "\r", false, 1},
        {"a flood: the Enter 1 ms on", flood, 1 * kMs, 0, "\r", true, 1},
        {"a flood: the Enter 10 ms on", flood, 10 * kMs, 0, "\r", false, 1},
        {"a flood that stopped", flood, 900 * kMs, 200 * kMs, "\r", false, 0},
    };
    for (const Case& c : cases) {
        testing::DoorHostRig rig;
        DoorHost& host = rig.make();
        rig.line.arriveAt(0, c.first);
        if (c.nextAt > 0) rig.line.arriveAt(c.nextAt, "\r");
        ASSERT_EQ(host.hostPollKey(), 'H') << c.name;
        rig.clock.advanceTo(c.askAt);
        const std::size_t waitsBefore = rig.line.waits.size();
        EXPECT_EQ(host.hostFloodWaiting(c.keys), c.waiting) << c.name;
        ASSERT_EQ(rig.line.waits.size() - waitsBefore, c.lineWaits) << c.name;
        if (c.lineWaits > 0) {
            EXPECT_EQ(rig.line.waits.back(), KeyFlood::kSettleUs) << c.name;
        }
    }
}

// The door host with a count of the screens the game clears; told not to,
// it never says a flood waits, as the door did before it knew of floods.
class CountingHost : public DoorHost {
  public:
    using DoorHost::DoorHost;
    long clears = 0;
    bool tellsFloods = true;
    bool hostFloodWaiting(const char* keys) override {
        return tellsFloods && DoorHost::hostFloodWaiting(keys);
    }
    void hostPutChar(uint8_t ch) override {
        clears += ch == '\f';
        DoorHost::hostPutChar(ch);
    }

  protected:
    void hostWrite(std::string_view text) override {
        clears += std::count(text.begin(), text.end(), '\f');
        DoorHost::hostWrite(text);
    }
};

struct Visit {
    std::string screen;  // what the caller's terminal shows at the end
    long clears;
    std::vector<std::string> log;
    std::string line;  // every byte sent to the caller
};

// A visit whose keys after the title come chunk bytes every gapUs; the
// caller hangs up a minute after the last.
Visit visit(const std::string& keys, std::size_t chunk, int64_t gapUs, bool tellsFloods = true,
            const std::function<void(testing::TempFolder&)>& prepare = nullptr) {
    testing::TempFolder folder;
    if (prepare) prepare(folder);
    // A large credit, so every play of the visit is played.
    std::ofstream(folder.file("ZORVANE.INI"))
        << "StartCredit = 20000\nMinimumCredit = 10\nMaximumCredit = 50\nMaximumToWin = 32000\n";
    testing::DoorHostRig rig;
    rig.settings.moduleDir = rig.settings.dataDir = folder.dir();
    rig.settings.pauseScale = 0;
    rig.settings.idleTimeout = 0;
    rig.settings.seed = 7;
    rig.settings.realName = "Flooding Caller";
    int64_t at = 1000 * kMs;
    rig.line.arriveAt(at, "\r");  // past the title
    for (std::size_t i = 0; i < keys.size(); i += chunk) {
        at += gapUs;
        rig.line.arriveAt(at, keys.substr(i, chunk));
    }
    rig.line.hangUpAt(at + 60'000 * kMs);
    CountingHost host(rig.line, rig.clock, rig.settings);
    host.tellsFloods = tellsFloods;
    host.logSink = [&rig](std::string_view l) { rig.log.emplace_back(l); };
    EXPECT_EQ(moduleEntry(host, 0, nullptr), 0);
    EXPECT_EQ(host.endReason(), EndReason::CarrierLost);
    return {testing::screenLook(host.writer().model()), host.clears, rig.log, rig.line.written()};
}

// Help and back, High Scores and back, a coin and a play, over and over:
// the credit the caller ends with depends on every play, so a lost key or
// one out of order shows on the last screen.
TEST(KeyFlood, AFloodedVisitEndsOnTheUnhurriedVisitsScreenAndDrawsAFraction) {
    std::string keys;
    for (int i = 0; i < 40; ++i) {
        for (int j = 0; j < 30; ++j) keys += "H\r";
        keys += "S\rIP";
    }
    keys += "H\r6";  // ends at the menu, the highlight moved on to Quit
    const Visit calm = visit(keys, 1, 100 * kMs);
    const Visit flood = visit(keys, 120, 10 * kMs);  // 12 KB/s
    EXPECT_EQ(flood.screen, calm.screen);
    EXPECT_EQ(flood.log, calm.log);
    EXPECT_NE(calm.screen.find(" Score : "), std::string::npos);
    EXPECT_EQ(calm.screen.find(" Score : 20000 "), std::string::npos) << "the plays were played";
    EXPECT_GT(calm.clears, 2400);
    EXPECT_LT(flood.clears, calm.clears / 10);
}

// A High Scores left out is not read either: a flood takes no turn at the
// score lock, which the nodes whose callers quit wait for. A folder where
// the lock file goes makes every read log a line, so the log counts them.
TEST(KeyFlood, AFloodedHighScoresLeavesTheScoreLockAlone) {
    std::string keys;
    for (int i = 0; i < 300; ++i) keys += "S\r";
    const auto lockIsAFolder = [](testing::TempFolder& folder) {
        std::filesystem::create_directory(folder.file("ZORVANE.LCK"));
    };
    const Visit calm = visit(keys, 1, 100 * kMs, true, lockIsAFolder);
    const Visit flood = visit(keys, 120, 10 * kMs, true, lockIsAFolder);
    const auto reads = [](const Visit& v) {
        return std::count_if(v.log.begin(), v.log.end(), [](const std::string& line) {
            return line.find("Cannot lock") != std::string::npos;
        });
    };
    EXPECT_EQ(flood.screen, calm.screen);
    EXPECT_EQ(reads(calm), 300);
    EXPECT_LT(reads(flood), 30);
}

// Typing, and a script of fewer than 64 bytes pasted at once, send the
// caller the very bytes they sent before floods were told.
TEST(KeyFlood, TypingAndAShortPasteAreSentAsEver) {
    std::string script;
    for (int i = 0; i < 24; ++i) script += "H\r";
    script += "S\rIPZH\r6H\rIPS\r6";
    ASSERT_EQ(script.size(), 63u);
    struct Case {
        const char* name;
        std::size_t chunk;
        int64_t gapUs;
    } cases[] = {{"typed", 1, 100 * kMs}, {"pasted", 63, 2000 * kMs}};
    for (const Case& c : cases) {
        const Visit told = visit(script, c.chunk, c.gapUs);
        const Visit before = visit(script, c.chunk, c.gapUs, false);
        EXPECT_EQ(told.line, before.line) << c.name;
        EXPECT_EQ(told.clears, before.clears) << c.name;
    }
    // The same script pasted three times over is a flood: screens go.
    const std::string flood = script + script + script;
    EXPECT_LT(visit(flood, flood.size(), 2000 * kMs).clears,
              visit(flood, flood.size(), 2000 * kMs, false).clears);
}

}  // namespace
}  // namespace zorvane::door
