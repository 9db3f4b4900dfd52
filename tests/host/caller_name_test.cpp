// The one rule for a caller's name, row by row: the drop file and the
// command line both go through it.
#include "host/caller_name.h"

#include <gtest/gtest.h>

#include <string>

namespace zorvane {
namespace {

// Octal escapes (\177 is DEL), so no letter after one reads as a hex digit.
TEST(CallerName, CleanedRowByRow) {
    const std::string longName(40, 'n');
    struct Case {
        const char* row;
        std::string raw;
        std::string expected;
    } cases[] = {
        {"a plain name stays", "Ann Example", "Ann Example"},
        {"DEL goes wherever it stands", "\177De\177l\177", "Del"},
        {"C0 controls go, the rest of a sequence stays", "\x1b[31mRed\x07\r\n", "[31mRed"},
        {"NUL goes", std::string("Nu\0l", 4), "Nul"},
        {"a tab is a blank", "Ann\tExample", "Ann Example"},
        {"outer blanks and tabs go", " \t Ivy Lane\t ", "Ivy Lane"},
        {"PC letters stay", "Se\244or Stra\341e", "Se\244or Stra\341e"},
        {"nothing printable is empty", "\x1b\x07 \t\x7f", ""},
        {"empty is empty", "", ""},
        {"cut to the field", longName, std::string(kCallerNameMax, 'n')},
        {"no blank left at the cut", std::string(34, 'x') + "  yz", std::string(34, 'x')},
        {"blanks dropped before counting", "   " + longName, std::string(kCallerNameMax, 'n')},
        {"controls dropped before counting", std::string(10, '\x07') + longName,
         std::string(kCallerNameMax, 'n')},
    };
    for (const auto& c : cases) EXPECT_EQ(cleanName(c.raw), c.expected) << c.row;
}

TEST(CallerName, FieldIsTheCallerRecords) {
    EXPECT_EQ(kCallerNameMax, 35u);
    EXPECT_EQ(cleanName("  Ann Example", 3), "Ann");
    EXPECT_EQ(cleanName("Ann Example", 4), "Ann");
}

}  // namespace
}  // namespace zorvane
