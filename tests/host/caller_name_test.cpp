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
        {"C1 controls go: CSI, OSC, ST and the rest of 0x80-0x9F", "\2332JEve\2350;x\234\200\237",
         "2JEve0;x"},
        {"so do the PC letters there, in a name that is no UTF-8", "M\201ller \232\252",
         "Mller \252"},
        {"UTF-8 C1 characters go whole", "Eve\302\2332J\302\235", "Eve2J"},
        {"UTF-8 letters stay whole, continuation bytes 0x80-0x9F too",
         "\305\201\303\263d\305\272 \305\233", "\305\201\303\263d\305\272 \305\233"},
        {"a broken UTF-8 name is read byte by byte", "\305\233\305", "\305\305"},
        {"no part of a UTF-8 letter left at the cut", std::string(34, 'x') + "\305\201",
         std::string(34, 'x')},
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
