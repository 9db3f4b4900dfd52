#include "door/encoding_rule.h"

#include <gtest/gtest.h>

namespace zorvane::door {
namespace {

TEST(EncodingRule, ABbsGetsCp437WhateverTheLocale) {
    const LineFacts localUtf8{false, false, false, true, true};
    struct Case {
        const char* row;
        OutputEncoding asked;
        LineFacts line;
        Encoding expected;
    } cases[] = {
        {"local game, UTF-8 locale", OutputEncoding::Auto, localUtf8, Encoding::Utf8},
        {"local game, C locale",
         OutputEncoding::Auto,
         {false, false, false, true, false},
         Encoding::Cp437},
        {"a BBS pty with a drop file, UTF-8 locale",
         OutputEncoding::Auto,
         {false, false, true, true, true},
         Encoding::Cp437},
        {"a socket", OutputEncoding::Auto, {true, false, false, false, true}, Encoding::Cp437},
        {"telnet on stdio",
         OutputEncoding::Auto,
         {false, true, false, true, true},
         Encoding::Cp437},
        {"a pipe", OutputEncoding::Auto, {false, false, false, false, true}, Encoding::Cp437},
        {"-E utf8 on a BBS",
         OutputEncoding::Utf8,
         {true, true, true, false, false},
         Encoding::Utf8},
        {"-E cp437 locally", OutputEncoding::Cp437, localUtf8, Encoding::Cp437},
    };
    for (const auto& c : cases) EXPECT_EQ(chooseEncoding(c.asked, c.line), c.expected) << c.row;
}

}  // namespace
}  // namespace zorvane::door
