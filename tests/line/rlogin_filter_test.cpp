// rlogin: the handshake read whole or split anywhere, bad and oversized
// ones, the window message wherever it stands, and the bounded wait for it.
#include "line/rlogin_filter.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "line/rlogin_connection.h"
#include "tests/support/scripted_connection.h"
#include "tests/support/virtual_clock.h"

namespace zorvane::door {
namespace {

using namespace std::string_literals;

const std::string kHandshake = "\0secret\0[ABC]Anna-Berg\0ansi/38400\0"s;

std::string windowMessage(int rows, int columns) {
    std::string m = "\xff\xffss"s;
    for (int v : {rows, columns, 640, 480}) {
        m += static_cast<char>(v >> 8);
        m += static_cast<char>(v & 0xFF);
    }
    return m;
}

TEST(RloginHandshake, ReadWholeOrSplitAtEveryByteGivesTheSameFields) {
    const std::string input = kHandshake + "keys";
    for (std::size_t cut = 0; cut <= input.size(); ++cut) {
        RloginHandshakeReader reader;
        std::string after;
        reader.feed(input.substr(0, cut), after);
        EXPECT_EQ(reader.feed(input.substr(cut), after), HandshakeStatus::Done) << cut;
        EXPECT_EQ(reader.handshake().clientUser, "secret");
        EXPECT_EQ(reader.handshake().serverUser, "[ABC]Anna-Berg");
        EXPECT_EQ(reader.handshake().terminal, "ansi/38400");
        EXPECT_EQ(after, "keys") << cut;
    }
}

TEST(RloginHandshake, UnfinishedMalformedAndOversizedHandshakes) {
    struct Case {
        const char* name;
        std::string input;
        HandshakeStatus status;
    };
    const Case cases[] = {
        {"three fields only", "\0a\0b\0"s, HandshakeStatus::Incomplete},
        {"nothing yet", "", HandshakeStatus::Incomplete},
        {"no leading NUL (a telnet client)", "\xff\xfd\x18"s, HandshakeStatus::Malformed},
        {"a field past the bound", "\0"s + std::string(RloginHandshakeReader::kMaxSize, 'x'),
         HandshakeStatus::Malformed},
        {"empty fields are fields", "\0\0\0\0"s, HandshakeStatus::Done},
    };
    for (const Case& c : cases) {
        RloginHandshakeReader reader;
        std::string after;
        EXPECT_EQ(reader.feed(c.input, after), c.status) << c.name;
        EXPECT_EQ(after, "") << c.name;
    }
}

TEST(RloginFilter, TheWindowMessageLeavesTheStreamWhereverItStands) {
    struct Case {
        const char* name;
        std::string input;
        std::string data;
        std::optional<TerminalSize> size;
    };
    const Case cases[] = {
        {"plain 8-bit keys", "ab\xe9\x01\r", "ab\xe9\x01\r", std::nullopt},
        {"a message between keys", "a" + windowMessage(50, 132) + "b", "ab", TerminalSize{132, 50}},
        {"inside a key sequence", "\x1b[" + windowMessage(30, 100) + "A", "\x1b[A",
         TerminalSize{100, 30}},
        {"a lone FF is data",
         "\xff"
         "a",
         "\xff"
         "a",
         std::nullopt},
        {"FF FF then not s is data",
         "\xff\xff"
         "x",
         "\xff\xff"
         "x",
         std::nullopt},
        {"FF FF s then not s is data", "\xff\xffsx", "\xff\xffsx", std::nullopt},
        {"FF before a message", "\xff" + windowMessage(25, 80), "\xff", TerminalSize{80, 25}},
        {"a zero size is taken out but not used", windowMessage(0, 80) + "k", "k", std::nullopt},
        {"two messages, the last counts", windowMessage(24, 80) + windowMessage(40, 120), "",
         TerminalSize{120, 40}},
        {"a message whose size holds FF bytes", windowMessage(0xFF, 0xFFFF), "",
         TerminalSize{0xFFFF, 0xFF}},
    };
    for (const Case& c : cases) {
        for (std::size_t cut = 0; cut <= c.input.size(); ++cut) {
            RloginFilter filter;
            std::string data;
            filter.feed(c.input.substr(0, cut), data);
            filter.feed(c.input.substr(cut), data);
            EXPECT_EQ(data, c.data) << c.name << ", cut at " << cut;
            EXPECT_EQ(filter.windowSize(), c.size) << c.name << ", cut at " << cut;
        }
    }
}

TEST(RloginFilter, BytesThatMayStartAMessageWaitForTheNext) {
    RloginFilter filter;
    std::string data;
    filter.feed("\xff\xffs", data);
    EXPECT_EQ(data, "");
    EXPECT_EQ(filter.held(), 3u);
    filter.feed("!", data);
    EXPECT_EQ(data, "\xff\xffs!");
    EXPECT_EQ(filter.held(), 0u);
}

TEST(RloginConnection, TheHandshakeIsReadWithinItsTimeAndTheRestIsKeys) {
    testing::VirtualClock clock;
    testing::ScriptedConnection line(clock);
    line.arriveAt(1000, "\0secret\0[AB"s)
        .arriveAt(2000, "C]Anna\0ansi/9600\0a"s + windowMessage(40, 100))
        .arriveAt(3000, "b");
    RloginConnection rlogin(line);
    const auto now = [&clock] { return clock.nowUs(); };
    ASSERT_EQ(rlogin.readHandshake(RloginConnection::kHandshakeLimitUs, now),
              HandshakeStatus::Done);
    EXPECT_EQ(rlogin.handshake().handshake().serverUser, "[ABC]Anna");
    EXPECT_TRUE(rlogin.acknowledge());
    EXPECT_EQ(line.written(), "\0"s);

    std::string keys;
    EXPECT_TRUE(rlogin.waitReadable(0));
    EXPECT_EQ(rlogin.readAvailable(keys), ReadStatus::Data);
    EXPECT_EQ(keys, "a");
    EXPECT_EQ(rlogin.takeWindowReport(), (TerminalSize{100, 40}));
    EXPECT_EQ(rlogin.takeWindowReport(), std::nullopt);
    rlogin.waitReadable(-1);
    rlogin.readAvailable(keys);
    EXPECT_EQ(keys, "ab");
}

TEST(RloginConnection, AStalledOrClosedHandshakeIsLetGoWithinTheBound) {
    testing::VirtualClock clock;
    testing::ScriptedConnection stalled(clock);
    stalled.arriveAt(1000, "\0secret\0"s);
    RloginConnection rlogin(stalled);
    const auto now = [&clock] { return clock.nowUs(); };
    EXPECT_EQ(rlogin.readHandshake(RloginConnection::kHandshakeLimitUs, now),
              HandshakeStatus::Incomplete);
    EXPECT_LE(clock.nowUs(), RloginConnection::kHandshakeLimitUs);
    EXPECT_EQ(stalled.written(), "");

    testing::ScriptedConnection gone(clock);
    gone.arriveAt(clock.nowUs() + 10, "\0a"s).hangUpAt(clock.nowUs() + 20);
    RloginConnection closed(gone);
    EXPECT_EQ(closed.readHandshake(RloginConnection::kHandshakeLimitUs, now),
              HandshakeStatus::Incomplete);
    EXPECT_LT(gone.readsAfterClose, 2);
}

}  // namespace
}  // namespace zorvane::door
