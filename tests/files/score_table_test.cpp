// ZORVANE.SCO: placing and rewriting a score byte for byte, loading any
// prefix or garbage, and the score screen cell by cell.
#include "files/score_table.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>

#include "files/high_scores.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_host.h"

namespace zorvane {
namespace {

using testing::readBytes;
using testing::TempFolder;
using testing::TestHost;
using testing::writeBytes;

struct Entry {
    std::string name;
    int16_t score;
};
using Entries = std::vector<Entry>;

// The file as the format lays it out, built by hand: ten 50-byte names
// with zeros after the text, then ten little-endian 16-bit scores.
std::string fileOf(const Entries& entries) {
    std::string bytes(520, '\0');
    for (std::size_t i = 0; i < entries.size(); ++i) {
        bytes.replace(50 * i, entries[i].name.size(), entries[i].name);
        auto bits = static_cast<uint16_t>(entries[i].score);
        bytes[500 + 2 * i] = static_cast<char>(bits & 0xFF);
        bytes[501 + 2 * i] = static_cast<char>(bits >> 8);
    }
    return bytes;
}

Entries defaults() {
    return Entries(10, {"Ormlecke", 0});
}

Entries ladder() {
    Entries e;
    for (int i = 0; i < 10; ++i)
        e.push_back({"P" + std::to_string(i + 1), static_cast<int16_t>(100 - 10 * i)});
    return e;
}

// base with entry placed at index place and the last entry dropped, as a
// placing does.
Entries placedAt(Entries base, std::size_t place, Entry entry) {
    base.insert(base.begin() + static_cast<std::ptrdiff_t>(place), std::move(entry));
    base.pop_back();
    return base;
}

struct ScoreRun {
    TempFolder folder;
    TestHost host;
    explicit ScoreRun(const Entries* existing) {
        host.setDataDirectory(folder.dir());
        if (existing) writeBytes(path(), fileOf(*existing));
        host.keys("\r");
        host.hostSetColour(0x08);  // as the menu bar leaves it
    }
    std::string path() const { return folder.file("ZORVANE.SCO"); }
    // Rows (11-20) that show the marker in column 64.
    std::vector<int> markerRows() const {
        std::vector<int> rows;
        for (int y = 1; y <= 24; ++y)
            if (host.screen.at(64, y).ch == '*') rows.push_back(y);
        return rows;
    }
};

TEST(ScoreTable, RecordScorePlacesAndRewritesByteForByte) {
    Entries ties = {{"A", 100}, {"B", 50}, {"C", 50}, {"D", 50}, {"E", 10},
                    {"F", 5},   {"G", 4},  {"H", 3},  {"I", 2},  {"J", 1}};
    struct Case {
        const char* name;
        std::optional<Entries> before;  // nullopt: no file yet
        const char* realName;
        const char* alias;
        bool aliasMode;
        int16_t score;
        Entries after;
        std::vector<int> markerRows;
    } cases[] = {
        {"first call ever, 5 goes first",
         std::nullopt,
         "Ann",
         "",
         false,
         5,
         placedAt(defaults(), 0, {"Ann", 5}),
         {11}},
        {"0 ties the defaults and goes above",
         std::nullopt,
         "Ann",
         "",
         false,
         0,
         placedAt(defaults(), 0, {"Ann", 0}),
         {11}},
        {"equal scores: above all of them, last drops",
         ties,
         "Ann",
         "",
         false,
         50,
         {{"A", 100},
          {"Ann", 50},
          {"B", 50},
          {"C", 50},
          {"D", 50},
          {"E", 10},
          {"F", 5},
          {"G", 4},
          {"H", 3},
          {"I", 2}},
         {12}},
        {"below all ten: unchanged, no marker", ladder(), "Ann", "", false, 9, ladder(), {}},
        {"negative below the defaults", std::nullopt, "Ann", "", false, -5, defaults(), {}},
        {"ties place 10: marker on row 20",
         ladder(),
         "Ann",
         "",
         false,
         10,
         placedAt(ladder(), 9, {"Ann", 10}),
         {20}},
        {"best ever: 32767",
         ladder(),
         "Ann",
         "",
         false,
         32767,
         placedAt(ladder(), 0, {"Ann", 32767}),
         {11}},
        {"alias on", ladder(), "Ann", "Zed", true, 95, placedAt(ladder(), 1, {"Zed", 95}), {12}},
        {"alias on but empty: real name",
         ladder(),
         "Ann",
         "",
         true,
         95,
         placedAt(ladder(), 1, {"Ann", 95}),
         {12}},
        {"alias off: real name despite alias",
         ladder(),
         "Ann",
         "Zed",
         false,
         95,
         placedAt(ladder(), 1, {"Ann", 95}),
         {12}},
    };
    for (const auto& c : cases) {
        ScoreRun run(c.before ? &*c.before : nullptr);
        run.host.setUser(c.realName, c.alias);
        MachineConfig config;
        config.aliasMode = c.aliasMode;
        recordScore(run.host, config, c.score);
        EXPECT_EQ(readBytes(run.path()), fileOf(c.after)) << c.name;
        EXPECT_EQ(run.markerRows(), c.markerRows) << c.name;
        EXPECT_TRUE(run.host.logLines.empty()) << c.name;
    }
}

// Looks at the score file at the two moments the order turns on: the screen
// clear, and the header below the block letters.
struct WatchingHost : TestHost {
    std::string path, atClear, atHeader;
    void hostGotoXY(int x, int y) override {
        if (x == 1 && y == 8) atHeader = readBytes(path);
        TestHost::hostGotoXY(x, y);
    }
    void hostWrite(std::string_view text) override {
        if (text.find('\f') != std::string_view::npos) atClear = readBytes(path);
        TestHost::hostWrite(text);
    }
};

TEST(ScoreTable, TheTitleIsUpBeforeTheRewriteAndTheTableAfter) {
    TempFolder folder;
    WatchingHost host;
    host.setDataDirectory(folder.dir());
    host.path = folder.file("ZORVANE.SCO");
    writeBytes(host.path, fileOf(ladder()));
    host.keys("\r");
    recordScore(host, MachineConfig{}, 95);
    Entries after = ladder();
    after.insert(after.begin() + 1, {"Test Caller", 95});
    after.pop_back();
    EXPECT_EQ(host.atClear, fileOf(ladder()));
    EXPECT_EQ(host.atHeader, fileOf(after));
    EXPECT_EQ(readBytes(host.path), fileOf(after));
}

TEST(ScoreTable, RewriteDropsBytesAfterTheTerminators) {
    // A score below all ten still rewrites the file, and the rewrite keeps
    // only the names: whatever followed a NUL becomes zeros.
    ScoreRun run(nullptr);
    std::string old = fileOf(ladder());
    old.replace(10, 5, "junk!");
    writeBytes(run.path(), old);
    recordScore(run.host, MachineConfig{}, 0);
    EXPECT_EQ(readBytes(run.path()), fileOf(ladder()));
}

TEST(ScoreTable, AScoreThatPlacesNowhereLeavesAWholeTableAlone) {
    // Nothing would change, so the file is not replaced: the same inode, and
    // no temporary made beside it, even where the folder takes none.
    ScoreRun run(nullptr);
    writeBytes(run.path(), fileOf(ladder()));
    struct stat before {};
    ASSERT_EQ(::stat(run.path().c_str(), &before), 0);
    recordScore(run.host, MachineConfig{}, 9);
    struct stat after {};
    ASSERT_EQ(::stat(run.path().c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(readBytes(run.path()), fileOf(ladder()));
    EXPECT_EQ(run.markerRows(), std::vector<int>{});
    EXPECT_TRUE(run.host.logLines.empty());
}

TEST(ScoreTable, NamesAreCutToFitTheirField) {
    ScoreTable table = defaultScoreTable();
    std::string sixty(60, 'n');
    ASSERT_EQ(placeScore(table, sixty, 1), 0);
    EXPECT_EQ(std::string(table.names[0]), sixty.substr(0, 49));

    // The host's name fields are 36 bytes; a full one without its NUL must
    // not run on into the alias that follows it.
    CurrentUser user{};
    std::memset(user.realName, 'r', sizeof user.realName);
    std::memset(user.alias, 'a', sizeof user.alias);
    EXPECT_EQ(scoreName(user, false), std::string(36, 'r'));
    EXPECT_EQ(scoreName(user, true), std::string(36, 'a'));
}

TEST(ScoreTable, LoaderReadsEveryPrefixAsFarAsItGoes) {
    Entries full;
    for (int i = 0; i < 10; ++i)
        full.push_back(
            {std::string(49, static_cast<char>('a' + i)), static_cast<int16_t>(-1000 * i - 258)});
    std::string image = fileOf(full);
    for (std::size_t length = 0; length <= 521; ++length) {
        std::string bytes = image.substr(0, std::min<std::size_t>(length, 520));
        if (length == 521) bytes += 'X';
        ScoreTable t =
            parseScoreTable(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        for (std::size_t i = 0; i < 10; ++i) {
            std::string name = t.names[i];
            if (length >= 50 * i + 50) {
                EXPECT_EQ(name, full[i].name) << length << " name " << i;
            } else if (length <= 50 * i) {
                EXPECT_EQ(name, "") << length << " name " << i;
            }
            EXPECT_LE(name.size(), 49u);
            if (length >= 502 + 2 * i) {
                EXPECT_EQ(t.scores[i], full[i].score) << length << " score " << i;
            } else if (length <= 500 + 2 * i) {
                EXPECT_EQ(t.scores[i], 0) << length << " score " << i;
            }
        }
    }
}

TEST(ScoreTable, ShortFilesAreShownNotRewritten) {
    for (std::size_t length : {0u, 1u, 49u, 50u, 333u, 500u, 501u, 519u}) {
        ScoreRun run(nullptr);
        std::string bytes = fileOf(ladder()).substr(0, length);
        writeBytes(run.path(), bytes);
        showScores(run.host);
        EXPECT_EQ(readBytes(run.path()), bytes) << length;
        std::string first = std::string("P1").substr(0, length);
        first.resize(2, ' ');
        EXPECT_EQ(run.host.screen.text(11, 17, 18), first) << length;
    }
}

TEST(ScoreTable, GarbageNeverBreaksTheLoader) {
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> bytes(random() % 700);
        for (auto& b : bytes) b = static_cast<uint8_t>(random());
        ScoreTable t = parseScoreTable(bytes.data(), bytes.size());
        for (const auto& name : t.names) ASSERT_LT(::strnlen(name, 50), 50u) << round;
        // What it read it writes back unchanged: a second pass is a fixed point.
        ScoreFileBytes once = serialiseScoreTable(t);
        ScoreTable again = parseScoreTable(once.data(), once.size());
        ASSERT_EQ(serialiseScoreTable(again), once) << round;
        // A name field without a NUL reads as its first 49 bytes.
        if (bytes.size() >= 50 && std::memchr(bytes.data(), 0, 50) == nullptr) {
            ASSERT_EQ(std::string(t.names[0]), std::string(bytes.begin(), bytes.begin() + 49))
                << round;
        }
        placeScore(t, "x", static_cast<int16_t>(random()));
    }
}

TEST(ScoreTable, ShowScoresCreatesTheDefaultFileWithoutMarker) {
    ScoreRun run(nullptr);
    showScores(run.host);
    EXPECT_EQ(readBytes(run.path()), fileOf(defaults()));
    EXPECT_TRUE(run.markerRows().empty());
    EXPECT_EQ(run.host.screen.text(11, 17, 24), "Ormlecke");
}

TEST(ScoreTable, ADataFolderPathOfAnyLength) {
    TempFolder folder;
    std::string dir = folder.dir() + std::string(120, 'd') + "/" + std::string(120, 'e') + "/";
    std::filesystem::create_directories(dir);
    TestHost host;
    host.setDataDirectory(dir);
    host.keys("\r");
    recordScore(host, MachineConfig{}, 5);
    Entries e = defaults();
    e.insert(e.begin(), {"Test Caller", 5});
    e.pop_back();
    EXPECT_EQ(readBytes(dir + "ZORVANE.SCO"), fileOf(e));
    EXPECT_TRUE(host.logLines.empty());
}

TEST(ScoreTable, TheScreenCellByCell) {
    Entries e = ladder();
    e[0] = {"@X4FRed", 32767};
    e[1] = {"", -32768};
    e[2] = {std::string(40, 'L'), 7};
    ScoreRun run(&e);
    run.host.setUser("Nina");
    recordScore(run.host, MachineConfig{}, 45);  // 32767, 70, 60 and 50 above it: place 5
    const ScreenModel& s = run.host.screen;

    // Block letters in the colour the menu left.
    EXPECT_EQ(s.at(13, 1).ch, 0xDB);
    EXPECT_EQ(s.at(13, 1).attr, 0x08);
    EXPECT_EQ(s.at(21, 6).ch, 0xDF);
    EXPECT_EQ(s.text(6, 21, 25), "\xDF\xDC\xDC\xDC\xDF");

    // The header: the first letters and # in white.
    EXPECT_EQ(s.text(8), std::string(13, ' ') + "#  Name" + std::string(38, ' ') + "Score" +
                             std::string(17, ' '));
    for (int x : {14, 17, 59}) EXPECT_EQ(s.at(x, 8).attr, 0x0F) << x;
    for (int x : {18, 60, 63}) EXPECT_EQ(s.at(x, 8).attr, 0x07) << x;

    // The two rules, columns 13 to 64.
    for (int y : {9, 22}) {
        EXPECT_EQ(s.text(y), std::string(12, ' ') + std::string(52, '\xC4') + std::string(16, ' '))
            << y;
        EXPECT_EQ(s.at(13, y).attr, 0x08);
        EXPECT_EQ(s.at(64, y).attr, 0x08);
    }

    Entries shown = {e[0], e[1], e[2], e[3], {"Nina", 45}, e[4], e[5], e[6], e[7], e[8]};
    for (int k = 1; k <= 10; ++k) {
        const Entry& entry = shown[k - 1];
        char expected[128];
        std::snprintf(expected, sizeof expected, "            %2i. %-35s %11i", k,
                      entry.name.c_str(), entry.score);
        int y = 10 + k;
        EXPECT_EQ(s.text(y, 1, static_cast<int>(std::strlen(expected))), expected) << "place " << k;
        EXPECT_EQ(s.at(13, y).attr, 0x07) << k;
        EXPECT_EQ(s.at(15, y).attr, 0x07) << k;
        EXPECT_EQ(s.at(17, y).attr, 0x0F) << k;
        EXPECT_EQ(s.at(52, y).attr, 0x0F) << k;
        if (entry.name.size() <= 35) {
            EXPECT_EQ(s.at(53, y).attr, 0x0B) << k;
        }
        EXPECT_EQ(s.at(63, y).attr, 0x0B) << k;
    }
    // The marker after the new entry's score, red and blinking.
    EXPECT_EQ(run.markerRows(), std::vector<int>{15});
    EXPECT_EQ(s.at(64, 15).attr, 0x84);
    // The Enter prompt on row 23, centred.
    EXPECT_EQ(s.text(23, 28, 52), "Press [ENTER] to continue");
}

TEST(ScoreTable, ADamagedNameCannotMoveOrClearTheScreen) {
    // Line feed, return and form feed are the bytes the terminal acts on;
    // in a name from a damaged file they show as '?' and the file keeps them.
    Entries e = ladder();
    e[0].name = "A\fB\nC\rD";
    ScoreRun run(&e);
    showScores(run.host);
    const ScreenModel& s = run.host.screen;
    EXPECT_EQ(s.at(13, 1).ch, 0xDB) << "the block letters survive";
    EXPECT_EQ(s.text(11, 13, 23), " 1. A?B?C?D");
    EXPECT_EQ(s.text(11, 53, 63), "        100");
    EXPECT_EQ(s.text(12, 17, 18), "P2");
    EXPECT_EQ(s.scrolls(), 0);
    EXPECT_EQ(readBytes(run.path()), fileOf(e));
}

TEST(ScoreTable, AStoredC1ControlShowsAsAQuestionMark) {
    // A table an older door wrote, or one planted: CSI and OSC in a name
    // would drive the terminal that reads 8-bit text; the file keeps them.
    Entries e = ladder();
    e[0].name =
        "A\x9b"
        "2J\x9d"
        "0;B\x9c";
    ScoreRun run(&e);
    showScores(run.host);
    EXPECT_EQ(run.host.screen.text(11, 13, 25), " 1. A?2J?0;B?");
    EXPECT_EQ(readBytes(run.path()), fileOf(e));
}

TEST(ScoreTable, ARecordClearsTheTemporaryAKilledWriterLeft) {
    ScoreRun run(nullptr);
    const std::string stale = run.path() + ".tmp";
    const std::string foreign = run.folder.file("ZORVANE.SCO.notes.tmp");
    writeBytes(stale, "half a table");
    writeBytes(foreign, "the sysop's own file");
    MachineConfig config;
    recordScore(run.host, config, 50);
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(std::filesystem::exists(foreign)) << "only our own pattern is removed";
    EXPECT_EQ(readBytes(run.path()).size(), 520u);
}

}  // namespace
}  // namespace zorvane
