// The telnet filter: byte streams decoded, split at any byte, window-size
// reports, the opening offer and escaped output.
#include "line/telnet_filter.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace zorvane::door {
namespace {

const std::string IAC = "\xff", SE = "\xf0", NOP = "\xf1", GA = "\xf9", SB = "\xfa", WILL = "\xfb",
                  WONT = "\xfc", DO = "\xfd", DONT = "\xfe";
const std::string ECHO(1, '\x01'), SGA(1, '\x03'), BINARY(1, '\x00'), TTYPE(1, '\x18'),
    NAWS(1, '\x1f'), LINEMODE(1, '\x22'), NUL(1, '\0'), IS(1, '\0'), SEND(1, '\x01');
const std::string kSendName = IAC + SB + TTYPE + SEND + IAC + SE;

std::string naws(int columns, int rows) {
    std::string sub = IAC + SB + NAWS;
    for (int v : {columns >> 8, columns & 0xFF, rows >> 8, rows & 0xFF}) {
        sub += static_cast<char>(v);
        if (v == 0xFF) sub += IAC;
    }
    return sub + IAC + SE;
}

std::string ttypeIs(const std::string& name) {
    return IAC + SB + TTYPE + IS + name + IAC + SE;
}

struct StreamCase {
    const char* name;
    std::string input;
    std::string data;
    std::string replies;
    // What the client told of its terminal.
    std::optional<TerminalSize> size = std::nullopt;
    std::optional<std::string> terminal = std::nullopt;
    bool nameSettled = false;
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
     "a" + IAC + SB + NAWS + NUL + "P" + NUL + "\x18" + IAC + SE + "b", "ab", "",
     TerminalSize{80, 24}},
    {"IAC IAC inside a subnegotiation does not end it",
     IAC + SB + NAWS + IAC + IAC + "x" + IAC + SE + "y", "y", ""},
    {"an unclosed subnegotiation gives way to the next command",
     IAC + SB + TTYPE + IS + "xterm" + IAC + WILL + LINEMODE + "k", "k", IAC + DONT + LINEMODE},
    {"an unclosed subnegotiation ends at the next one",
     IAC + SB + TTYPE + IS + "xterm" + naws(100, 30) + "k", "k", "", TerminalSize{100, 30}},
    {"DO ECHO and DO SGA acknowledge our offer", IAC + DO + ECHO + IAC + DO + SGA, "", ""},
    {"WILL SGA is what we asked for", IAC + WILL + SGA, "", ""},
    {"WILL ECHO is refused", IAC + WILL + ECHO, "", IAC + DONT + ECHO},
    {"WILL of other options is refused", IAC + WILL + BINARY + IAC + WILL + LINEMODE, "",
     IAC + DONT + BINARY + IAC + DONT + LINEMODE},
    {"DO of other options is refused: the door has no window or name to give",
     IAC + DO + BINARY + IAC + DO + TTYPE + IAC + DO + NAWS, "",
     IAC + WONT + BINARY + IAC + WONT + TTYPE + IAC + WONT + NAWS},
    {"each request is refused once",
     IAC + DO + LINEMODE + IAC + WILL + LINEMODE + IAC + DO + LINEMODE + IAC + WILL + LINEMODE, "",
     IAC + WONT + LINEMODE + IAC + DONT + LINEMODE},
    // NAWS and TTYPE: the initial offer asked for both.
    {"WILL NAWS answers our DO", IAC + WILL + NAWS, "", ""},
    {"WILL TTYPE answers our DO and the name is asked for", IAC + WILL + TTYPE, "", kSendName},
    {"a repeated WILL changes nothing",
     IAC + WILL + TTYPE + IAC + WILL + TTYPE + IAC + WILL + NAWS + IAC + WILL + NAWS, "",
     kSendName},
    {"an offer after a refusal is taken", IAC + WONT + NAWS + IAC + WILL + NAWS, "",
     IAC + DO + NAWS},
    {"an offer of TTYPE after a refusal is taken and asked once",
     IAC + WONT + TTYPE + IAC + WILL + TTYPE + IAC + WONT + TTYPE + IAC + WILL + TTYPE, "",
     IAC + DO + TTYPE + kSendName + IAC + DO + TTYPE},
    {"a refusal of TTYPE settles the name", IAC + WONT + TTYPE, "", "", std::nullopt, std::nullopt,
     true},
    {"NAWS gives the size", "a" + IAC + WILL + NAWS + naws(80, 24) + "b", "ab", "",
     TerminalSize{80, 24}},
    {"NAWS with 255 doubled", naws(255, 40) + "x", "x", "", TerminalSize{255, 40}},
    {"NAWS of more than 255 columns", naws(300, 100), "", "", TerminalSize{300, 100}},
    {"the last NAWS counts", naws(80, 24) + naws(60, 20), "", "", TerminalSize{60, 20}},
    {"a NAWS of 0 is no size", naws(0, 24), "", ""},
    {"a short NAWS is no size", IAC + SB + NAWS + NUL + "P" + NUL + IAC + SE, "", ""},
    {"TTYPE IS gives the name", IAC + WILL + TTYPE + ttypeIs("SyncTERM") + "q", "q", kSendName,
     std::nullopt, "SyncTERM", true},
    {"only the first name is kept", ttypeIs("ansi-bbs") + ttypeIs("xterm"), "", "", std::nullopt,
     "ansi-bbs", true},
    {"a name loses control bytes and blanks", ttypeIs("xt\x1b[2Jerm \x01"), "", "", std::nullopt,
     "xt[2Jerm", true},
    {"an empty name settles the name", ttypeIs(""), "", "", std::nullopt, std::nullopt, true},
    {"a name of 0xFF bytes is no name", ttypeIs(IAC + IAC), "", "", std::nullopt, std::nullopt,
     true},
    {"a long name is cut", ttypeIs(std::string(50, 'n')), "", "", std::nullopt,
     std::string(TelnetFilter::kMaxTerminalName, 'n'), true},
    {"an endless subnegotiation keeps nothing and costs the keys after it nothing",
     IAC + SB + TTYPE + IS + std::string(500, 'z') + IAC + SE + "k", "k", "", std::nullopt,
     std::string(TelnetFilter::kMaxTerminalName, 'z'), true},
    {"refusals are never answered",
     IAC + WONT + ECHO + IAC + DONT + ECHO + IAC + WONT + NAWS + IAC + DONT + SGA, "", ""},
    {"keys between negotiations survive", "q" + IAC + DO + TTYPE + "w" + IAC + WONT + SGA + "e",
     "qwe", IAC + WONT + TTYPE},
};

struct Outcome {
    std::string data, replies;
    std::optional<TerminalSize> size;
    std::optional<std::string> terminal;
    bool nameSettled;
};

Outcome feedInPieces(const std::string& input, const std::vector<std::size_t>& cuts) {
    TelnetFilter filter;
    Outcome out;
    std::size_t from = 0;
    for (std::size_t cut : cuts) {
        filter.feed(std::string_view(input).substr(from, cut - from), out.data, out.replies);
        from = cut;
    }
    filter.feed(std::string_view(input).substr(from), out.data, out.replies);
    out.size = filter.windowSize();
    out.terminal = filter.terminalName();
    out.nameSettled = filter.terminalNameSettled();
    return out;
}

void expectOutcome(const StreamCase& c, const Outcome& got, const std::string& how) {
    EXPECT_EQ(got.data, c.data) << c.name << how;
    EXPECT_EQ(got.replies, c.replies) << c.name << how;
    EXPECT_EQ(got.size, c.size) << c.name << how;
    EXPECT_EQ(got.terminal, c.terminal) << c.name << how;
    EXPECT_EQ(got.nameSettled, c.nameSettled) << c.name << how;
}

TEST(TelnetFilter, DecodesStreamsAsTable) {
    for (const auto& c : kStreams) expectOutcome(c, feedInPieces(c.input, {}), "");
}

TEST(TelnetFilter, SameResultWhenSplitAtEveryByte) {
    for (const auto& c : kStreams) {
        for (std::size_t cut = 0; cut <= c.input.size(); ++cut)
            expectOutcome(c, feedInPieces(c.input, {cut}), ", split at " + std::to_string(cut));
        std::vector<std::size_t> everyByte;
        for (std::size_t i = 1; i < c.input.size(); ++i) everyByte.push_back(i);
        expectOutcome(c, feedInPieces(c.input, everyByte), ", byte by byte");
    }
}

TEST(TelnetFilter, EveryNawsReportCountsAsAResize) {
    TelnetFilter filter;
    std::string data, replies;
    filter.feed(naws(80, 24), data, replies);
    EXPECT_EQ(filter.windowReports(), 1u);
    filter.feed(naws(80, 24) + naws(0, 0), data, replies);  // the same size is still a report
    EXPECT_EQ(filter.windowReports(), 2u);
    EXPECT_EQ(filter.windowSize(), (TerminalSize{80, 24}));
}

TEST(TelnetFilter, InitialOfferAsksForCharacterMode) {
    EXPECT_EQ(TelnetFilter::initialOffer(), IAC + WILL + ECHO + IAC + WILL + SGA + IAC + DO + SGA +
                                                IAC + DO + NAWS + IAC + DO + TTYPE);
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
