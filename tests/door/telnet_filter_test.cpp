#include "door/telnet_filter.h"

#include <gtest/gtest.h>

#include <string>

namespace zorvane::door {
namespace {

const std::string IAC = "\xff", SE = "\xf0", NOP = "\xf1", GA = "\xf9", SB = "\xfa", WILL = "\xfb",
                  WONT = "\xfc", DO = "\xfd", DONT = "\xfe";
const std::string ECHO(1, '\x01'), SGA(1, '\x03'), BINARY(1, '\x00'), TTYPE(1, '\x18'),
    NAWS(1, '\x1f'), NUL(1, '\0');

struct StreamCase {
    const char* name;
    std::string input;
    std::string data;
    std::string replies;
};

const StreamCase kStreams[] = {
    {"plain keys", "abc", "abc", ""},
    {"IAC IAC is the byte 0xFF", "a" + IAC + IAC + "b",
     "a\xff"
     "b",
     ""},
    {"CR NUL is one Enter", "a\r" + NUL + "b", "a\rb", ""},
    {"CR LF is one Enter", "a\r\nb", "a\rb", ""},
    {"lone CR is one Enter", "a\rb", "a\rb", ""},
    {"lone LF is one Enter", "a\nb", "a\rb", ""},
    {"CR CR LF is two", "\r\r\n", "\r\r", ""},
    {"LF LF is two", "\n\n", "\r\r", ""},
    {"LF after CR past a command is still one", "\r" + IAC + NOP + "\n", "\r", ""},
    {"CR then 0xFF keeps the 0xFF", "\r" + IAC + IAC, "\r\xff", ""},
    {"NUL alone is no key", NUL + "a", "a", ""},
    {"two-byte commands vanish", "a" + IAC + NOP + "b" + IAC + GA + "c", "abc", ""},
    {"subnegotiation is stripped",
     "a" + IAC + SB + NAWS + NUL + "P" + NUL + "\x18" + IAC + SE + "b", "ab", ""},
    {"IAC IAC inside a subnegotiation does not end it",
     IAC + SB + NAWS + IAC + IAC + "x" + IAC + SE + "y", "y", ""},
    {"an unclosed subnegotiation gives way to the next command",
     IAC + SB + TTYPE + "xterm" + IAC + WILL + NAWS + "k", "k", IAC + DONT + NAWS},
    {"DO ECHO and DO SGA acknowledge our offer", IAC + DO + ECHO + IAC + DO + SGA, "", ""},
    {"WILL SGA is what we asked for", IAC + WILL + SGA, "", ""},
    {"WILL ECHO is refused", IAC + WILL + ECHO, "", IAC + DONT + ECHO},
    {"WILL of other options is refused", IAC + WILL + NAWS + IAC + WILL + TTYPE, "",
     IAC + DONT + NAWS + IAC + DONT + TTYPE},
    {"DO of other options is refused", IAC + DO + BINARY + IAC + DO + TTYPE, "",
     IAC + WONT + BINARY + IAC + WONT + TTYPE},
    {"each request is refused once",
     IAC + DO + NAWS + IAC + WILL + NAWS + IAC + DO + NAWS + IAC + WILL + NAWS, "",
     IAC + WONT + NAWS + IAC + DONT + NAWS},
    {"refusals are never answered",
     IAC + WONT + ECHO + IAC + DONT + ECHO + IAC + WONT + NAWS + IAC + DONT + SGA, "", ""},
    {"keys between negotiations survive", "q" + IAC + DO + TTYPE + "w" + IAC + WONT + SGA + "e",
     "qwe", IAC + WONT + TTYPE},
};

std::pair<std::string, std::string> feedInPieces(const std::string& input,
                                                 std::initializer_list<std::size_t> cuts) {
    TelnetFilter filter;
    std::string data, replies;
    std::size_t from = 0;
    for (std::size_t cut : cuts) {
        filter.feed(std::string_view(input).substr(from, cut - from), data, replies);
        from = cut;
    }
    filter.feed(std::string_view(input).substr(from), data, replies);
    return {data, replies};
}

TEST(TelnetFilter, DecodesStreamsAsTable) {
    for (const auto& c : kStreams) {
        auto [data, replies] = feedInPieces(c.input, {});
        EXPECT_EQ(data, c.data) << c.name;
        EXPECT_EQ(replies, c.replies) << c.name;
    }
}

TEST(TelnetFilter, SameResultWhenSplitAtEveryByte) {
    for (const auto& c : kStreams) {
        for (std::size_t cut = 0; cut <= c.input.size(); ++cut) {
            auto [data, replies] = feedInPieces(c.input, {cut});
            EXPECT_EQ(data, c.data) << c.name << ", split at " << cut;
            EXPECT_EQ(replies, c.replies) << c.name << ", split at " << cut;
        }
        TelnetFilter filter;
        std::string data, replies;
        for (char ch : c.input) filter.feed(std::string_view(&ch, 1), data, replies);
        EXPECT_EQ(data, c.data) << c.name << ", byte by byte";
        EXPECT_EQ(replies, c.replies) << c.name << ", byte by byte";
    }
}

TEST(TelnetFilter, InitialOfferAsksForCharacterMode) {
    EXPECT_EQ(TelnetFilter::initialOffer(), IAC + WILL + ECHO + IAC + WILL + SGA + IAC + DO + SGA);
}

TEST(TelnetFilter, EscapeOutputDoublesOnly0xFF) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"", ""},
        {"plain\r\n", "plain\r\n"},
        {IAC, IAC + IAC},
        {"a" + IAC + IAC + "b\xfe", "a" + IAC + IAC + IAC + IAC + "b\xfe"},
        {std::string("\0\x1b", 2), std::string("\0\x1b", 2)},
    };
    for (const auto& c : cases) {
        std::string out = "kept:";
        TelnetFilter::escapeOutput(c.in, out);
        EXPECT_EQ(out, "kept:" + c.out) << "input of " << c.in.size() << " bytes";
    }
}

}  // namespace
}  // namespace zorvane::door
