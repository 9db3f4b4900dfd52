// readKey: sequences decoded, the Escape budget, the key hook and its slot,
// and the local type-ahead buffer.
#include "terminal/key_reader.h"

#include <gtest/gtest.h>

#include "tests/support/test_host.h"

namespace zorvane {
namespace {

using testing::TestHost;

struct KeyCase {
    const char* name;
    std::string bytes;
    std::vector<int16_t> expected;  // successive readKey results
};

TEST(KeyReader, DecodesAsTable) {
    const KeyCase cases[] = {
        {"plain letter", "a", {'a'}},
        {"Up", "\x1b[A", {keys::kUp}},
        {"Down", "\x1b[B", {keys::kDown}},
        {"Right", "\x1b[C", {keys::kRight}},
        {"Left", "\x1b[D", {keys::kLeft}},
        {"Home", "\x1b[H", {keys::kHome}},
        {"End is K", "\x1b[K", {keys::kEnd}},
        {"Ins is R", "\x1b[R", {keys::kIns}},
        {"Del is S", "\x1b[S", {keys::kDel}},
        {"letter outside the table", "\x1b[Zq", {'Z', 'q'}},
        {"lower-case letter", "\x1b[a", {'a'}},
        {"digit, then the rest as keys", "\x1b[3~", {'3', '~'}},
        {"ESC then another character", "\x1bOx", {'O', 'x'}},
        {"two ESC give one",
         "\x1b\x1b"
         "a",
         {keys::kEscape, 'a'}},
        {"0x80 widens with its sign", "\x80", {static_cast<int16_t>(0xFF80)}},
        {"0xFF widens with its sign", "\xff", {-1}},
        {"Enter", "\r", {keys::kEnter}},
    };
    for (const auto& c : cases) {
        TestHost host;
        KeyReader reader(host);
        host.keys(c.bytes);
        for (int16_t want : c.expected) EXPECT_EQ(reader.readKey(), want) << c.name;
    }
}

TEST(KeyReader, LoneEscAfterTheWholeBudget) {
    TestHost host;
    KeyReader reader(host);
    reader.setIdleStrategy(IdleStrategy::DosIdle);
    host.key(0x1b);
    host.gap(KeyReader::kEscBudget);
    host.key('x');
    // All 1000 polls come up empty: a lone Escape, and x is the next key.
    EXPECT_EQ(reader.readKey(), keys::kEscape);
    EXPECT_EQ(host.pollCount, 1 + KeyReader::kEscBudget);
    EXPECT_EQ(host.idleCalls, 1);  // before the ESC's poll only, none in the budget
    EXPECT_EQ(reader.readKey(), 'x');
}

TEST(KeyReader, SequenceWithinTheBudgetStillDecodes) {
    TestHost host;
    KeyReader reader(host);
    host.key(0x1b).gap(KeyReader::kEscBudget - 1).keys("[D");
    EXPECT_EQ(reader.readKey(), keys::kLeft);
}

TEST(KeyReader, HookAndSlot) {
    {
        SCOPED_TRACE("the hook takes navigation codes only");
        TestHost host;
        KeyReader reader(host);
        EXPECT_EQ(reader.extendedKeyHook(0x3B00), 0);  // F1
        EXPECT_EQ(reader.extendedKeyHook('a'), 0);
        EXPECT_EQ(reader.extendedKeyHook(keys::kDel), 1);
        EXPECT_EQ(reader.readKey(), keys::kDel);
    }
    {
        SCOPED_TRACE("of two hooked keys only the second is returned");
        TestHost host;
        KeyReader reader(host);
        reader.extendedKeyHook(keys::kUp);
        reader.extendedKeyHook(keys::kDown);
        host.gap(1).key('z');
        EXPECT_EQ(reader.readKey(), keys::kDown);
        EXPECT_EQ(reader.readKey(), 'z');
    }
    {
        SCOPED_TRACE("a waiting character wins over the slot");
        TestHost host;
        KeyReader reader(host);
        reader.extendedKeyHook(keys::kLeft);
        host.key('p');
        EXPECT_EQ(reader.readKey(), 'p');
        EXPECT_EQ(reader.readKey(), keys::kLeft);
    }
    {
        SCOPED_TRACE("a hooked key while waiting after ESC [ wins, the sequence is dropped");
        TestHost host;
        KeyReader reader(host);
        reader.installHook();
        host.keys("\x1b[").hook(keys::kRight).key('A');
        EXPECT_EQ(reader.readKey(), keys::kRight);
        EXPECT_EQ(reader.readKey(), 'A');
    }
    {
        SCOPED_TRACE("during the ESC budget the slot is not looked at");
        TestHost host;
        KeyReader reader(host);
        reader.installHook();
        host.key(0x1b).hook(keys::kHome).gap(KeyReader::kEscBudget);
        EXPECT_EQ(reader.readKey(), keys::kEscape);
        EXPECT_EQ(reader.readKey(), keys::kHome);  // the next call finds it
    }
}

TEST(KeyReader, HookIsInstalledAsKindSix) {
    TestHost host;
    KeyReader reader(host);
    reader.installHook();
    ASSERT_EQ(host.handlerKind, 6);
    EXPECT_EQ(host.handler(host.handlerContext, keys::kEnd), 1);
    EXPECT_EQ(reader.readKey(), keys::kEnd);
}

TEST(KeyReader, LocalKeyComesBackThroughThePoll) {
    TestHost host;
    KeyReader reader(host);
    host.key('x');
    EXPECT_EQ(reader.pushLocalKey('\r'), 1);
    EXPECT_EQ(host.callsStartingWith("int 16"),
              std::vector<std::string>{"int 16 ax=0500 bx=0000 cx=000D dx=0000"});
    // The local buffer is polled before the caller's keys.
    EXPECT_EQ(reader.readKey(), keys::kEnter);
    EXPECT_EQ(reader.readKey(), 'x');
}

TEST(KeyReader, LocalBufferHoldsFifteen) {
    TestHost host;
    KeyReader reader(host);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(reader.pushLocalKey('a' + i), 1) << i;
    EXPECT_EQ(reader.pushLocalKey('z'), 0);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(reader.readKey(), 'a' + i);
}

}  // namespace
}  // namespace zorvane
