// Drop files: every format read from its fixture, found in any case, fields
// and refusals as tables, and every truncation handled.
#include "setup/drop_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/caller_name.h"
#include "tests/support/temp_folder.h"

namespace zorvane::door {
namespace {

namespace fs = std::filesystem;

const std::string kFixtures = std::string(ZORVANE_SOURCE_DIR) + "/tests/setup/fixtures/";

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

struct Expected {
    std::string format, realName, alias;
    bool ansi;
    std::optional<int> node, minutesLeft, commType, commHandle;
};

void expectDrop(const std::optional<DropFile>& got, const std::string& error, const Expected& want,
                const std::string& row) {
    ASSERT_TRUE(got) << row << ": " << error;
    EXPECT_EQ(got->format, want.format) << row;
    EXPECT_EQ(got->realName, want.realName) << row;
    EXPECT_EQ(got->alias, want.alias) << row;
    EXPECT_EQ(got->ansi, want.ansi) << row;
    EXPECT_EQ(got->node, want.node) << row;
    EXPECT_EQ(got->minutesLeft, want.minutesLeft) << row;
    EXPECT_EQ(got->commType, want.commType) << row;
    EXPECT_EQ(got->commHandle, want.commHandle) << row;
}

TEST(DropFile, ReadsFixturesAsTable) {
    const struct {
        const char* path;  // under fixtures/
        std::optional<int> nodeHint;
        Expected want;
    } cases[] = {
        {"door32_crlf/DOOR32.SYS",
         {},  // CR LF, trailing blanks, 12th line, Ctrl-Z
         {"DOOR32.SYS", "Ada Lovelace", "Countess", true, 3, 45, 2, 5}},
        {"door32_lower",
         {},  // a directory; lower-case name, LF only, emulation 0,
              // Ctrl-Z right after the last value
         {"DOOR32.SYS", "Charles Babbage", "Charles Babbage", false, 2, 546, 0, -1}},
        {"door32_short/DOOR32.SYS",
         {},  // stops after the alias
         {"DOOR32.SYS", "Grace", "Amazing", true, {}, {}, 2, -1}},
        {"door_sys_52/DOOR.SYS",
         {},  // with a 9 KB conference list on line 23
         {"DOOR.SYS", "ALAN TURING", "ALANT", true, 5, 45, {}, {}}},
        {"door_sys_31/DOOR.SYS",
         {},  // no alias line, NG
         {"DOOR.SYS", "Edsger Dijkstra", "Edsger Dijkstra", false, 2, 30, {}, {}}},
        {"dorinfo_sync/DORINFO1.DEF",
         {},  // all upper case, LF only
         {"DORINFO", "LINUS TORVALDS", "LINUS TORVALDS", true, 1, 60, {}, {}}},
        {"dorinfo_enigma",
         {},  // lower-case name, first word repeated, graphics 2
         {"DORINFO", "Radia", "Radia", true, 3, 90, {}, {}}},
        {"dorinfo_nodes", {}, {"DORINFO", "One Caller", "One Caller", true, 1, 15, {}, {}}},
        {"dorinfo_nodes", 2, {"DORINFO", "Two Caller", "Two Caller", true, 2, 15, {}, {}}},
        {"dorinfo_nodes", 10, {"DORINFO", "Ten Caller", "Ten Caller", true, 10, 15, {}, {}}},
        {"dorinfo_nodes", 7, {"DORINFO", "One Caller", "One Caller", true, 1, 15, {}, {}}},
        {"preference", 1, {"DOOR32.SYS", "From Door32", "D32", true, 1, 20, 2, -1}},
        {"preference/door.sys",
         {},
         {"DOOR.SYS", "From DoorSys", "From DoorSys", true, 1, 0, {}, {}}},
        {"preference/DORINFO1.DEF",
         {},
         {"DORINFO", "From Dorinfo", "From Dorinfo", true, 1, 5, {}, {}}},
        {"fallback",
         {},  // a damaged DOOR32.SYS gives way to DOOR.SYS
         {"DOOR.SYS", "Fallback Caller", "Fallback Caller", true, 4, 25, {}, {}}},
        {"sniff/callinfo.txt",
         {},  // an unknown name: told apart by content
         {"DOOR.SYS", "Edsger Dijkstra", "Edsger Dijkstra", false, 2, 30, {}, {}}},
    };
    for (const auto& c : cases) {
        std::string error;
        const std::string row =
            std::string(c.path) + " hint " + std::to_string(c.nodeHint.value_or(-1));
        expectDrop(readDropFile(kFixtures + c.path, error, c.nodeHint), error, c.want, row);
    }
}

class DropFileDir : public ::testing::Test {
  protected:
    std::string path(const std::string& name) const { return folder_.file(name); }

    zorvane::testing::TempFolder folder_;
    fs::path dir_ = folder_.path();
};

TEST_F(DropFileDir, RefusesWhatIsNoDropFile) {
    std::ofstream(path("readme.txt")) << "Hello\nworld\n";
    fs::create_directories(dir_ / "none");
    std::ofstream(path("none/notes.txt")) << "just notes\n";
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);

    const struct {
        std::string path;
        std::string mentions;
    } cases[] = {
        {kFixtures + "doorway/DOOR.SYS", "line 1 is not a COM port"},
        {kFixtures + "fallback/DOOR32.SYS", "line 2 (comm handle) is not a number"},
        {path("readme.txt"), "not a drop file"},
        {path("none"), "no drop file"},
        {path("missing/DOOR32.SYS"), "No such file"},
        {path("readme.txt/DOOR32.SYS"), "cannot read"},
        {path("fifo"), "not a regular file"},  // must not hang on open
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(readDropFile(c.path, error)) << c.path;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << c.path << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.path << ": one line";
    }
}

TEST_F(DropFileDir, NodeComesFromTheDorinfoName) {
    const std::string body = "BBS\nA\nB\nCOM1\n0\n0\nNed\n\nX\n1\n1\n9\n";
    for (const auto& [name, node] : {std::pair{"DORINFO7.DEF", 7}, {"dorinfoc.def", 12}}) {
        std::ofstream(path(name)) << body;
        std::string error;
        auto drop = readDropFile(path(name), error);
        ASSERT_TRUE(drop) << name << ": " << error;
        EXPECT_EQ(drop->node, node) << name;
        EXPECT_EQ(drop->realName, "Ned") << name << ": an empty last name adds no blank";
    }
}

TEST_F(DropFileDir, AFileNameMatchesInAnyCase) {
    const std::string door32 = "2\n-1\n0\nBBS\n1\nAnn Example\nann\n10\n45\n1\n3\n";
    std::ofstream(path("DOOR32.SYS")) << door32;
    std::ofstream(path("DORINFO4.DEF")) << "BBS\nA\nB\nCOM1\n0\n0\nNed\n\nX\n1\n1\n9\n";
    const struct {
        std::string given;
        std::string realName;
        std::optional<int> node;
    } cases[] = {
        {path("door32.sys"), "Ann Example", 3},
        {path("Door32.Sys"), "Ann Example", 3},
        {path("dorinfo4.def"), "Ned", 4},  // the node still comes from the name
    };
    for (const auto& c : cases) {
        std::string error;
        auto drop = readDropFile(c.given, error);
        ASSERT_TRUE(drop) << c.given << ": " << error;
        EXPECT_EQ(drop->realName, c.realName) << c.given;
        EXPECT_EQ(drop->node, c.node) << c.given;
    }
    std::string error;
    EXPECT_FALSE(readDropFile(path("door.sys"), error)) << "no such file in any case";
    EXPECT_NE(error.find("door.sys"), std::string::npos) << error;
}

// Builds a DOOR32.SYS, DOOR.SYS or DORINFO text from its numbered lines.
std::string lines(std::initializer_list<std::pair<int, std::string>> numbered, int count) {
    std::vector<std::string> all(static_cast<std::size_t>(count));
    for (const auto& [n, text] : numbered) all[static_cast<std::size_t>(n - 1)] = text;
    std::string out;
    for (const auto& l : all) out += l + "\n";
    return out;
}

TEST(DropFileParse, FieldsAsTable) {
    const std::string longName(5000, 'N');
    const struct {
        const char* row;
        std::optional<DropFile> (*parse)(std::string_view, std::string&);
        std::string content;
        std::string realName, alias;
        bool ansi;
        std::optional<int> minutesLeft;
    } cases[] = {
        {"long name cut, next line intact", parseDoor32Sys,
         lines({{1, "2"}, {2, "4"}, {6, longName}, {7, "Al"}, {9, "12"}}, 11),
         std::string(kCallerNameMax, 'N'), "Al", true, 12},
        {"C1 control bytes dropped from names", parseDoor32Sys,
         lines({{1, "2"},
                {2, "4"},
                {6,
                 "Eve\x9b"
                 "2J\x9d"},
                {7, "\xc2\x9bRed"}},
               11),
         "Eve2J", "Red", true, std::nullopt},
        {"control bytes dropped from names",
         parseDoor32Sys,
         lines({{1, "2"}, {2, "4"}, {6, "Eve\x1b[2J\x07"}, {7, "\x1b[31mRed\x7f"}}, 11),
         "Eve[2J",
         "[31mRed",
         true,
         {}},
        {"emulation 3 is ANSI",
         parseDoor32Sys,
         lines({{1, "2"}, {2, "4"}, {6, "Ann"}, {10, "3"}}, 11),
         "Ann",
         "Ann",
         true,
         {}},
        {"negative time left is none", parseDoor32Sys,
         lines({{1, "2"}, {2, "4"}, {7, "Bo"}, {9, "-5"}}, 11), "Bo", "Bo", true, 0},
        {"DOOR.SYS RIP is ANSI", parseDoorSys,
         lines({{1, "COM0:"}, {10, "Cy"}, {19, "7"}, {20, "RIP"}}, 31), "Cy", "Cy", true, 7},
        {"DOOR.SYS 7E is not ANSI",
         parseDoorSys,
         lines({{1, "com3:"}, {10, "Di"}, {20, "7e"}}, 52),
         "Di",
         "Di",
         false,
         {}},
        {"DOOR.SYS cut after its name",
         parseDoorSys,
         lines({{1, "COM1:"}, {10, "Ed"}}, 10),
         "Ed",
         "Ed",
         true,
         {}},
        {"DORINFO name joined",
         parseDorinfo,
         lines({{7, "Fay"}, {8, "Wray"}, {10, "0"}}, 13),
         "Fay Wray",
         "Fay Wray",
         false,
         {}},
        {"DORINFO repeat in any case",
         parseDorinfo,
         lines({{7, "Gus"}, {8, "GUS"}}, 12),
         "Gus",
         "Gus",
         true,
         {}},
        {"DORINFO joined name cut",
         parseDorinfo,
         lines({{7, std::string(30, 'F')}, {8, std::string(30, 'L')}}, 12),
         std::string(30, 'F') + " " + std::string(4, 'L'),
         "",
         true,
         {}},
    };
    for (const auto& c : cases) {
        std::string error;
        auto drop = c.parse(c.content, error);
        ASSERT_TRUE(drop) << c.row << ": " << error;
        EXPECT_EQ(drop->realName, c.realName) << c.row;
        EXPECT_EQ(drop->alias, c.alias.empty() ? c.realName : c.alias) << c.row;
        EXPECT_EQ(drop->ansi, c.ansi) << c.row;
        EXPECT_EQ(drop->minutesLeft, c.minutesLeft) << c.row;
    }
}

TEST(DropFileParse, RefusalsAsTable) {
    const struct {
        const char* row;
        std::optional<DropFile> (*parse)(std::string_view, std::string&);
        std::string content;
        std::string mentions;
    } cases[] = {
        {"DOOR32 empty", parseDoor32Sys, "", "too few lines"},
        {"DOOR32 five lines", parseDoor32Sys, "2\n4\n0\nBBS\n1\n", "too few lines"},
        {"DOOR32 comm type a word", parseDoor32Sys, lines({{1, "telnet"}, {2, "4"}, {6, "A"}}, 11),
         "line 1 (comm type)"},
        {"DOOR32 emulation a word", parseDoor32Sys,
         lines({{1, "2"}, {2, "4"}, {6, "A"}, {10, "ANSI"}}, 11), "line 10 (emulation)"},
        {"DOOR32 node out of range", parseDoor32Sys,
         lines({{1, "2"}, {2, "4"}, {6, "A"}, {11, "99999999999"}}, 11), "line 11 (node)"},
        {"DOOR32 no name", parseDoor32Sys, lines({{1, "2"}, {2, "4"}, {6, "\x1b\x1b"}}, 11),
         "no caller name"},
        {"DOOR.SYS line 1 not a port", parseDoorSys, lines({{1, "COMX:"}, {10, "A"}}, 52),
         "line 1"},
        {"DOOR.SYS too short", parseDoorSys, lines({{1, "COM1:"}}, 9), "too few lines"},
        {"DORINFO too short", parseDorinfo, lines({{1, "BBS"}}, 6), "too few lines"},
        {"DORINFO blank name", parseDorinfo, lines({{7, "   "}}, 13), "no caller name"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(c.parse(c.content, error)) << c.row;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << c.row << ": " << error;
    }
}

// Every cut of a good file either reads or is refused with a reason, and no
// name ever outgrows its field.
TEST(DropFileParse, EveryTruncationIsHandled) {
    const struct {
        const char* path;
        std::optional<DropFile> (*parse)(std::string_view, std::string&);
    } files[] = {
        {"door32_crlf/DOOR32.SYS", parseDoor32Sys},
        {"door_sys_31/DOOR.SYS", parseDoorSys},
        {"dorinfo_enigma/dorinfo3.def", parseDorinfo},
    };
    for (const auto& f : files) {
        const std::string whole = slurp(kFixtures + f.path);
        ASSERT_FALSE(whole.empty()) << f.path;
        for (std::size_t n = 0; n <= whole.size(); ++n) {
            std::string error;
            auto drop = f.parse(std::string_view(whole).substr(0, n), error);
            if (!drop) {
                EXPECT_FALSE(error.empty()) << f.path << " cut at " << n;
                continue;
            }
            EXPECT_FALSE(drop->realName.empty()) << f.path << " cut at " << n;
            EXPECT_LE(drop->realName.size(), kCallerNameMax) << f.path << " cut at " << n;
            EXPECT_LE(drop->alias.size(), kCallerNameMax) << f.path << " cut at " << n;
        }
    }
}

}  // namespace
}  // namespace zorvane::door
