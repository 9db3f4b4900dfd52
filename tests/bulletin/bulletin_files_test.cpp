// The four bulletins of a table, each read back as its reader would: the
// ANSI file through a CP437 terminal, the text by its bytes and columns,
// the HTML and JSON by what they hold (the browser and the validators read
// them in bulletin_browser_test).
#include <gtest/gtest.h>

#include <cstring>

#include "bulletin/ansi_bulletin.h"
#include "bulletin/bulletin_table.h"
#include "bulletin/bulletin_text.h"
#include "bulletin/sauce_record.h"
#include "bulletin/text_bulletins.h"
#include "tests/bulletin/bulletin_fixture.h"
#include "tests/bulletin/cp437_terminal.h"

namespace zorvane::door {
namespace {

using testing::cp437Terminal;
using testing::hostileScores;
using testing::scoreTableOf;

uint32_t littleEndian(std::string_view bytes) {
    uint32_t value = 0;
    for (std::size_t i = bytes.size(); i-- > 0;)
        value = value << 8 | static_cast<uint8_t>(bytes[i]);
    return value;
}

TEST(AnsiBulletin, EndsInTheResetThenTheSauceRecord) {
    const std::string ans = ansiBulletin(scoreBulletin(scoreTableOf(hostileScores())), "20261225");
    ASSERT_GT(ans.size(), kSauceSize + 1);
    const std::string_view sauce = std::string_view(ans).substr(ans.size() - kSauceSize);
    const std::string_view body = std::string_view(ans).substr(0, ans.size() - kSauceSize - 1);
    EXPECT_EQ(ans[ans.size() - kSauceSize - 1], '\x1A');
    EXPECT_EQ(body.substr(body.size() - 6), "\r\n\x1b[0m");
    EXPECT_EQ(sauce.substr(0, 7), "SAUCE00");
    EXPECT_EQ(sauce.substr(7, 35), "High Scores" + std::string(24, ' '));
    EXPECT_EQ(sauce.substr(42, 20), "Zorvane 1.1" + std::string(9, ' '));
    EXPECT_EQ(sauce.substr(62, 20), std::string(20, ' '));
    EXPECT_EQ(sauce.substr(82, 8), "20261225");
    EXPECT_EQ(littleEndian(sauce.substr(90, 4)), body.size());
    EXPECT_EQ(sauce[94], 1) << "DataType Character";
    EXPECT_EQ(sauce[95], 1) << "FileType ANSi";
    EXPECT_EQ(littleEndian(sauce.substr(96, 2)), 80u);
    EXPECT_EQ(littleEndian(sauce.substr(98, 2)), 22u);
    EXPECT_EQ(sauce.substr(104, 2), std::string(2, '\0')) << "no comments, no flags";
    EXPECT_EQ(sauce.substr(106), std::string("IBM VGA") + std::string(15, '\0'));

    // 22 lines; no control byte but the line ends and the escapes, and no
    // escape but colours after the opening clear: nothing moves the cursor.
    std::size_t lines = 0;
    for (std::size_t at = body.find("\r\n"); at != std::string_view::npos;
         at = body.find("\r\n", at + 2))
        ++lines;
    EXPECT_EQ(lines, 22u);
    // Every ESC left must start a colour: ESC [ digits and ; then m.
    std::string rest;
    const std::string_view colours = body.substr(std::strlen("\x1b[0m\x1b[2J\x1b[1;1H"));
    for (std::size_t at = 0; at < colours.size(); ++at) {
        if (colours[at] != '\x1b') {
            rest += colours[at];
            continue;
        }
        const std::size_t end = colours.find_first_not_of("0123456789;", at + 2);
        ASSERT_EQ(colours.substr(at + 1, 1), "[");
        ASSERT_NE(end, std::string_view::npos);
        ASSERT_EQ(colours[end], 'm') << "an escape that is no colour";
        at = end;
    }
    for (char ch : rest) {
        const auto byte = static_cast<uint8_t>(ch);
        ASSERT_TRUE(byte >= 0x20 || ch == '\r' || ch == '\n') << "byte " << int(byte);
    }
}

TEST(AnsiBulletin, HostileNamesShowAsTheTextTheyAreAndChangeNothingAround) {
    const auto entries = hostileScores();
    const std::string ans = ansiBulletin(scoreBulletin(scoreTableOf(entries)), "20261225");
    auto terminal = cp437Terminal(ans);
    EXPECT_EQ(terminal->cell(13, 1).ch, "█") << "the title was not scrolled or cleared away";
    EXPECT_EQ(terminal->cursor(), std::make_pair(1, 23)) << "the file ends on the row after it";
    const testing::ScreenCell firstScore = terminal->cell(63, 11);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const int y = 11 + static_cast<int>(i);
        std::string expected = unicodeText(entries[i].name);
        EXPECT_EQ(terminal->cells(17, y, static_cast<int>(entries[i].name.size())), expected)
            << "place " << i + 1;
        char score[16];
        std::snprintf(score, sizeof score, "%11d", entries[i].score);
        EXPECT_EQ(terminal->cells(53, y, 11), score) << "place " << i + 1;
        // Whatever the name held, the score after it has the score's colour.
        const testing::ScreenCell last = terminal->cell(63, y);
        EXPECT_TRUE(last.fg == firstScore.fg && last.bg == firstScore.bg &&
                    last.bold == firstScore.bold && !last.blink)
            << "place " << i + 1 << ": " << testing::shownCell(last);
    }
    // The codes a BBS would expand are broken up in the bytes, not on screen.
    EXPECT_EQ(ans.find("@X4F"), std::string::npos);
    EXPECT_EQ(ans.find("|08"), std::string::npos);
    EXPECT_EQ(ans.find("@CLS@"), std::string::npos);
    EXPECT_TRUE(terminal->shows("@X4FRed|08grey@CLS@"));
}

TEST(PlainBulletin, SevenBitTextWhoseColumnsHold) {
    const auto entries = hostileScores();
    const std::string text = plainBulletin(scoreBulletin(scoreTableOf(entries)));
    for (char ch : text) {
        const auto byte = static_cast<uint8_t>(ch);
        ASSERT_TRUE(byte < 0x80 && (byte >= 0x20 || ch == '\r' || ch == '\n')) << int(byte);
    }
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(text.substr(at, end - at));
    ASSERT_EQ(lines.size(), 4u + entries.size());
    EXPECT_EQ(lines[0], "Zorvane 1.1 - High Scores");
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string& line = lines[4 + i];
        char place[8], score[16];
        std::snprintf(place, sizeof place, "%2d  ", static_cast<int>(i + 1));
        std::snprintf(score, sizeof score, " %6d", entries[i].score);
        EXPECT_EQ(line.size(), lines[3].size()) << line;
        EXPECT_EQ(line.substr(0, 4), place);
        EXPECT_EQ(line.substr(line.size() - 7), score) << line;
    }
    EXPECT_EQ(lines[4].substr(4, 25), "<script>alert(1)</script>");
    EXPECT_EQ(lines[5].substr(4, 18), "?[2J?[31mRed?[0m  ");
    EXPECT_EQ(lines[7].substr(4, 8), "Ren?e T?")
        << "Θ without its accent; 0x82 and 0x9B are 8-bit controls";
}

TEST(PlainBulletin, TheLeagueAddsTheBbsAndAnEmptyLeagueSaysSo) {
    const std::string text = plainBulletin(leagueBulletin(testing::hostileLeague()));
    EXPECT_NE(text.find(" 1  <b>bold</b>" + std::string(35 - 11, ' ') + " Tarn & Hollow" +
                        std::string(29 - 13, ' ') + "   5000\r\n"),
              std::string::npos)
        << text;
    LeagueTable empty;
    empty.league = "Fruit League";
    EXPECT_NE(plainBulletin(leagueBulletin(empty)).find("\r\nNo scores yet.\r\n"),
              std::string::npos);
}

TEST(HtmlBulletin, NamesAreTextAndTheTableIsOneAScreenReaderReads) {
    const std::string html = htmlBulletin(leagueBulletin(testing::hostileLeague()));
    EXPECT_EQ(html.find("<b>"), std::string::npos);
    EXPECT_NE(html.find("<th scope=\"row\">&lt;b&gt;bold&lt;/b&gt;</th><td>Tarn &amp; Hollow</td>"),
              std::string::npos);
    EXPECT_NE(html.find("&quot;Quoted&quot; BBS"), std::string::npos);
    EXPECT_NE(html.find("<caption>Fruit &lt;League&gt;</caption>"), std::string::npos);
    EXPECT_NE(html.find("<th scope=\"row\">Ren?e</th>"), std::string::npos)
        << "0x82 is an 8-bit control";
    EXPECT_NE(html.find("<meta name=\"viewport\""), std::string::npos);
    std::size_t headers = 0;
    for (std::size_t at = html.find("<th scope=\"col\""); at != std::string::npos;
         at = html.find("<th scope=\"col\"", at + 1))
        ++headers;
    EXPECT_EQ(headers, 4u) << "place, name, BBS, score";
}

TEST(JsonBulletin, NamesAreEscapedForJsonAndForAPageAroundIt) {
    const std::string json = jsonBulletin(scoreBulletin(scoreTableOf(hostileScores())));
    EXPECT_NE(json.find("{\"place\": 1, \"name\": \"\\u003cscript\\u003ealert(1)\\u003c/script"
                        "\\u003e\", \"score\": 32767}"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"name\": \"\\u0026amp; \\\"quote\\\" 'it'\""), std::string::npos);
    EXPECT_NE(json.find("\"name\": \"Zo├½\""), std::string::npos);
    for (char ch : json) ASSERT_TRUE(static_cast<uint8_t>(ch) >= 0x20 || ch == '\n');
}

}  // namespace
}  // namespace zorvane::door
