// What the caller's terminal is: the BBS's terminal names, the probe's
// answer, and the log line that says how it was found.
#include "line/caller_terminal.h"

#include <gtest/gtest.h>

namespace zorvane::door {
namespace {

TEST(CallerTerminal, OnlyBbsTerminalNamesDecideWithoutAProbe) {
    for (const char* name : {"syncterm", "SyncTERM", "NetRunner", "ANSI-BBS", "ansi", "PCANSI"})
        EXPECT_TRUE(namesBbsTerminal(name)) << name;
    for (const char* name : {"xterm", "xterm-256color", "screen", "vt100", "", "ansi-xterm"})
        EXPECT_FALSE(namesBbsTerminal(name)) << name;
}

TEST(CallerTerminal, OnlyAClearUtf8AnswerIsUtf8) {
    EXPECT_EQ(encodingFor(ProbeVerdict::Utf8), Encoding::Utf8);
    for (ProbeVerdict v : {ProbeVerdict::SingleByte, ProbeVerdict::Unclear, ProbeVerdict::NoAnswer})
        EXPECT_EQ(encodingFor(v), Encoding::Cp437) << verdictName(v);
}

TEST(CallerTerminal, TheLogSaysWhatWasFoundAndHow) {
    CallerTerminal probed{Encoding::Utf8, EncodingSource::Probe, ProbeVerdict::Utf8,
                          3400,           TerminalSize{132, 50}, SizeSource::Naws,
                          "xterm"};
    EXPECT_EQ(terminalLogText(probed),
              "terminal utf8 (probe: utf8 in 3.4 ms), 132 x 50 (NAWS), named xterm");
    CallerTerminal silent{
        Encoding::Cp437,  EncodingSource::Probe, ProbeVerdict::NoAnswer, -1, std::nullopt,
        SizeSource::None, std::nullopt};
    EXPECT_EQ(terminalLogText(silent), "terminal cp437 (probe: no answer), size unknown");
    silent.late = true;
    silent.answerUs = 412'000;
    EXPECT_EQ(terminalLogText(silent),
              "terminal cp437 (probe: no answer, late reply in 412.0 ms), size unknown");
    CallerTerminal given{
        Encoding::Cp437, EncodingSource::Given, ProbeVerdict::NoAnswer, -1, TerminalSize{80, 25},
        SizeSource::Pty, std::nullopt};
    EXPECT_EQ(terminalLogText(given), "terminal cp437 (given), 80 x 25 (pty)");
}

}  // namespace
}  // namespace zorvane::door
