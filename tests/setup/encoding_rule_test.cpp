// The encoding rule: a BBS caller's terminal is asked, with CP437 to fall
// back on whatever the locale says.
#include "setup/encoding_rule.h"

#include <gtest/gtest.h>

namespace zorvane::door {
namespace {

TEST(EncodingRule, ABbsAsksTheTerminalAndFallsBackToCp437WhateverTheLocale) {
    const LineFacts localUtf8{false, false, false, true, true};
    struct Case {
        const char* row;
        OutputEncoding asked;
        LineFacts line;
        Encoding expected;
        bool probe;
    } cases[] = {
        {"local game, UTF-8 locale", OutputEncoding::Auto, localUtf8, Encoding::Utf8, false},
        {"local game, C locale",
         OutputEncoding::Auto,
         {false, false, false, true, false},
         Encoding::Cp437,
         false},
        {"a BBS pty with a drop file, UTF-8 locale",
         OutputEncoding::Auto,
         {false, false, true, true, true},
         Encoding::Cp437,
         true},
        {"a socket",
         OutputEncoding::Auto,
         {true, false, false, false, true},
         Encoding::Cp437,
         true},
        {"telnet on stdio",
         OutputEncoding::Auto,
         {false, true, false, true, true},
         Encoding::Cp437,
         true},
        {"a pipe",
         OutputEncoding::Auto,
         {false, false, false, false, true},
         Encoding::Cp437,
         false},
        {"-E auto locally", OutputEncoding::Probe, localUtf8, Encoding::Utf8, true},
        {"-E auto on a pipe",
         OutputEncoding::Probe,
         {false, false, false, false, true},
         Encoding::Cp437,
         true},
        {"-E utf8 on a BBS",
         OutputEncoding::Utf8,
         {true, true, true, false, false},
         Encoding::Utf8,
         false},
        {"-E cp437 locally", OutputEncoding::Cp437, localUtf8, Encoding::Cp437, false},
    };
    for (const auto& c : cases) {
        const EncodingChoice got = chooseEncoding(c.asked, c.line);
        EXPECT_EQ(got.encoding, c.expected) << c.row;
        EXPECT_EQ(got.probe, c.probe) << c.row;
    }
}

}  // namespace
}  // namespace zorvane::door
