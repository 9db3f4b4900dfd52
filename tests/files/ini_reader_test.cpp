// The INI reader: how a value is found, a missing file, and one read of each
// file per visit.
#include "files/ini_reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "tests/support/temp_folder.h"

namespace zorvane {
namespace {

using zorvane::testing::TempFolder;

TEST(IniReader, FindsValuesByTheRules) {
    struct Case {
        const char* name;
        const char* content;
        const char* key;
        std::optional<std::string> value;
    } cases[] = {
        {"plain", "StartCredit = 100\n", "StartCredit", "100"},
        {"no blanks", "StartCredit=100\n", "StartCredit", "100"},
        {"blanks and tabs trimmed", "  StartCredit \t=\t 100  \n", "StartCredit", "100"},
        {"key in other case", "startcredit = 7\n", "StartCredit", "7"},
        {"key asked in other case", "StartCredit = 7\n", "STARTCREDIT", "7"},
        {"CR LF line ends", "A = 1\r\nStartCredit = 9\r\n", "StartCredit", "9"},
        {"last line without end", "A = 1\nStartCredit = 5", "StartCredit", "5"},
        {"lone CR line ends", "A = 1\rStartCredit = 6\rB = 2\r", "StartCredit", "6"},
        {"semicolon comment", "; StartCredit = 1\nStartCredit = 2\n", "StartCredit", "2"},
        {"hash comment", "# StartCredit = 1\nStartCredit = 2\n", "StartCredit", "2"},
        {"indented comment", "   ; StartCredit = 1\n", "StartCredit", std::nullopt},
        {"sections ignored", "[Machine]\nStartCredit = 3\n[Other]\n", "StartCredit", "3"},
        {"first of two wins", "StartCredit = 1\nStartCredit = 2\n", "StartCredit", "1"},
        {"absent key", "MinimumCredit = 10\n", "StartCredit", std::nullopt},
        {"prefix of a key is not the key", "StartCreditX = 1\n", "StartCredit", std::nullopt},
        {"empty value", "StartCredit =\n", "StartCredit", ""},
        {"value keeps inner blanks and '='", "ResetMachine = Yes = no\n", "ResetMachine",
         "Yes = no"},
        {"line without '=' skipped", "StartCredit\nStartCredit = 4\n", "StartCredit", "4"},
        {"empty file", "", "StartCredit", std::nullopt},
        {"byte-order mark before the first key", "\xEF\xBB\xBFStartCredit = 100\r\n", "StartCredit",
         "100"},
        {"byte-order mark only at the start", "A = 1\n\xEF\xBB\xBFStartCredit = 1\n", "StartCredit",
         std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(findIniValue(c.content, c.key), c.value) << c.name;
    }
}

TEST(IniReader, ReadsAFileAndCopesWithNone) {
    TempFolder folder;
    const std::string path = folder.file("ZORVANE.INI");
    {
        std::ofstream out(path, std::ios::binary);
        out << "; settings\r\nOperatingSystem = 5\r\n";
    }
    EXPECT_EQ(readIniValue(path, "operatingsystem"), "5");
    EXPECT_EQ(readIniValue(path, "StartCredit"), std::nullopt);
    EXPECT_EQ(readIniValue(path + ".missing", "OperatingSystem"), std::nullopt);
    EXPECT_EQ(readIniValue(folder.dir(), "OperatingSystem"), std::nullopt) << "a directory";
}

TEST(IniReader, AVisitReadsEachFileOnceAndServesItFromMemory) {
    TempFolder folder;
    const std::string path = folder.file("ZORVANE.INI");
    std::string missing = path + ".missing";
    auto write = [&path](const char* text) { std::ofstream(path, std::ios::binary) << text; };
    write("StartCredit = 100\nAliasMode = Yes\n");
    IniFiles files;
    EXPECT_EQ(files.value(path, "StartCredit"), "100");
    EXPECT_EQ(files.value(missing, "StartCredit"), std::nullopt);
    // Changed or created mid-visit: the visit keeps what it first read.
    write("StartCredit = 5\n");
    std::ofstream(missing) << "StartCredit = 7\n";
    EXPECT_EQ(files.value(path, "startcredit"), "100");
    EXPECT_EQ(files.value(path, "AliasMode"), "Yes");
    EXPECT_EQ(files.value(path, "MaximumCredit"), std::nullopt);
    EXPECT_EQ(files.value(missing, "StartCredit"), std::nullopt);
    EXPECT_EQ(IniFiles().value(path, "StartCredit"), "5") << "the next visit reads it anew";
}

}  // namespace
}  // namespace zorvane
