// The terminal probe: what each answer decides, split reads, when it needs
// the clock, and that it asks only what it is told to.
#include "line/terminal_probe.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace zorvane::door {
namespace {

constexpr int64_t kMs = 1000;
const std::string kUtf8Reply = "\x1b[1;2R", kCp437Reply = "\x1b[1;3R";

struct Arrival {
    int64_t at;
    std::string bytes;
};

struct ProbeCase {
    const char* name;
    bool askCharset, askSize;
    std::vector<Arrival> arrivals;
    int64_t until;  // the last tick
    std::string keys;
    ProbeVerdict verdict;
    std::optional<TerminalSize> size = std::nullopt;
    bool late = false;
};

const ProbeCase kCases[] = {
    {"a UTF-8 terminal", true, false, {{3 * kMs, kUtf8Reply}}, 400 * kMs, "", ProbeVerdict::Utf8},
    {"a CP437 terminal",
     true,
     false,
     {{3 * kMs, kCp437Reply}},
     400 * kMs,
     "",
     ProbeVerdict::SingleByte},
    {"a cell per byte and more",
     true,
     false,
     {{3 * kMs, "\x1b[1;4R"}},
     400 * kMs,
     "",
     ProbeVerdict::SingleByte},
    {"a cursor that did not move",
     true,
     false,
     {{3 * kMs, "\x1b[1;1R"}},
     400 * kMs,
     "",
     ProbeVerdict::Unclear},
    {"a cursor on another row",
     true,
     false,
     {{3 * kMs, "\x1b[2;2R"}},
     400 * kMs,
     "",
     ProbeVerdict::Unclear},
    {"no reply", true, false, {}, 300 * kMs, "", ProbeVerdict::NoAnswer},
    {"no reply yet, just inside the limit",
     true,
     false,
     {},
     300 * kMs - 1,
     "",
     ProbeVerdict::Pending},
    {"a reply just inside the limit",
     true,
     false,
     {{300 * kMs - 1, kUtf8Reply}},
     400 * kMs,
     "",
     ProbeVerdict::Utf8},
    {"a late reply is swallowed and changes nothing",
     true,
     false,
     {{450 * kMs, kUtf8Reply}},
     500 * kMs,
     "",
     ProbeVerdict::NoAnswer,
     std::nullopt,
     true},
    {"a reply split across reads",
     true,
     false,
     {{2 * kMs, "\x1b[1"}, {9 * kMs, ";2R"}},
     400 * kMs,
     "",
     ProbeVerdict::Utf8},
    {"keys before the reply",
     true,
     false,
     {{1 * kMs, "ab"}, {4 * kMs, kUtf8Reply}},
     400 * kMs,
     "ab",
     ProbeVerdict::Utf8},
    {"keys before and after in one read",
     true,
     false,
     {{1 * kMs, "p" + kCp437Reply + "q\r"}},
     400 * kMs,
     "pq\r",
     ProbeVerdict::SingleByte},
    {"an arrow key before the reply",
     true,
     false,
     {{1 * kMs, "\x1b[D" + kUtf8Reply + "\x1bOC"}},
     400 * kMs,
     "\x1b[D\x1bOC",
     ProbeVerdict::Utf8},
    {"Escape alone is held only briefly",
     true,
     false,
     {{10 * kMs, "\x1b"}},
     60 * kMs,
     "\x1b",
     ProbeVerdict::Pending},
    {"Escape and then the reply",
     true,
     false,
     {{1 * kMs, "\x1b"}, {5 * kMs, kUtf8Reply}},
     400 * kMs,
     "\x1b",
     ProbeVerdict::Utf8},
    {"a start of a reply that turns into keys",
     true,
     false,
     {{1 * kMs, "\x1b[12;"}, {5 * kMs, "x"}},
     400 * kMs,
     "\x1b[12;x",
     ProbeVerdict::NoAnswer},
    {"a reply without a column is keys",
     true,
     false,
     {{1 * kMs, "\x1b[1;R"}},
     400 * kMs,
     "\x1b[1;R",
     ProbeVerdict::NoAnswer},
    {"the size",
     false,
     true,
     {{2 * kMs, "\x1b[24;80R"}},
     400 * kMs,
     "",
     ProbeVerdict::NoAnswer,
     TerminalSize{80, 24}},
    {"the character set, then the size",
     true,
     true,
     {{2 * kMs, kUtf8Reply + "\x1b[50;132R"}},
     400 * kMs,
     "",
     ProbeVerdict::Utf8,
     TerminalSize{132, 50}},
    {"a size of absurd numbers is no size",
     false,
     true,
     {{2 * kMs, "\x1b[0;99999R"}},
     400 * kMs,
     "",
     ProbeVerdict::NoAnswer},
    {"a reply beyond those asked for is keys",
     true,
     false,
     {{2 * kMs, kUtf8Reply + kUtf8Reply}},
     400 * kMs,
     kUtf8Reply,
     ProbeVerdict::Utf8},
    {"after the late limit replies are keys",
     true,
     false,
     {{TerminalProbe::kLateLimitUs, kUtf8Reply}},
     TerminalProbe::kLateLimitUs + 1,
     kUtf8Reply,
     ProbeVerdict::NoAnswer},
};

struct Result {
    std::string keys;
    ProbeVerdict verdict;
    std::optional<TerminalSize> size;
    bool late;
};

// The arrivals, each cut into pieces at the given offsets into the whole stream.
Result run(const ProbeCase& c, const std::vector<std::size_t>& cuts = {}) {
    TerminalProbe probe(c.askCharset, c.askSize, 0);
    Result r{};
    std::size_t offset = 0;
    for (const Arrival& a : c.arrivals) {
        probe.tick(a.at, r.keys);
        std::size_t from = 0;
        for (std::size_t cut : cuts) {
            if (cut <= offset || cut >= offset + a.bytes.size()) continue;
            probe.feed(std::string_view(a.bytes).substr(from, cut - offset - from), a.at, r.keys);
            from = cut - offset;
        }
        probe.feed(std::string_view(a.bytes).substr(from), a.at, r.keys);
        offset += a.bytes.size();
    }
    probe.tick(c.until, r.keys);
    r.verdict = probe.verdict();
    r.size = probe.size();
    r.late = probe.answeredLate();
    return r;
}

void expectResult(const ProbeCase& c, const Result& r, const std::string& how) {
    EXPECT_EQ(r.keys, c.keys) << c.name << how;
    EXPECT_EQ(r.verdict, c.verdict) << c.name << how << ": " << verdictName(r.verdict);
    EXPECT_EQ(r.size, c.size) << c.name << how;
    EXPECT_EQ(r.late, c.late) << c.name << how;
}

TEST(TerminalProbe, DecidesAsTable) {
    for (const auto& c : kCases) expectResult(c, run(c), "");
}

TEST(TerminalProbe, SameDecisionWhenEveryReadIsSplitAnywhere) {
    for (const auto& c : kCases) {
        std::size_t total = 0;
        for (const Arrival& a : c.arrivals) total += a.bytes.size();
        for (std::size_t cut = 1; cut < total; ++cut)
            expectResult(c, run(c, {cut}), ", split at " + std::to_string(cut));
        std::vector<std::size_t> every;
        for (std::size_t i = 1; i < total; ++i) every.push_back(i);
        expectResult(c, run(c, every), ", byte by byte");
    }
}

TEST(TerminalProbe, TellsWhenItNextNeedsTheClockAndWhenItIsDone) {
    TerminalProbe probe(true, true, 1000 * kMs);
    std::string keys;
    EXPECT_EQ(probe.nextDeadlineUs(), 1000 * kMs + TerminalProbe::kAnswerLimitUs);
    probe.feed("\x1b", 1010 * kMs, keys);
    EXPECT_EQ(probe.nextDeadlineUs(), 1010 * kMs + TerminalProbe::kHoldUs);
    probe.feed("[1;2R", 1011 * kMs, keys);
    EXPECT_EQ(probe.answerUs(), 11 * kMs);
    EXPECT_FALSE(probe.done()) << "the size is still to come";
    EXPECT_EQ(probe.nextDeadlineUs(), 1000 * kMs + TerminalProbe::kLateLimitUs);
    probe.feed("\x1b[30;100R", 1012 * kMs, keys);
    EXPECT_TRUE(probe.done());
    EXPECT_EQ(keys, "");
    EXPECT_EQ(probe.nextDeadlineUs(), INT64_MAX);
}

TEST(TerminalProbe, RequestsOnlyWhatIsAsked) {
    EXPECT_EQ(TerminalProbe::request(false, false), "");
    const std::string both = TerminalProbe::request(true, true);
    EXPECT_EQ(both.find("\xC3\xA4"), both.find("\x1b[6n") - 2) << "the letter, then the report";
    EXPECT_NE(both.find("\x1b[999;999H\x1b[6n"), std::string::npos);
    EXPECT_EQ(TerminalProbe::request(false, true).find('\xC3'), std::string::npos);
}

}  // namespace
}  // namespace zorvane::door
