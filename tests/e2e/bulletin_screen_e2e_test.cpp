// The ANSI bulletins against the real game: the door shows High Scores (and
// the league's table after it) to a CP437 caller in a pseudo-terminal, and
// each bulletin, read by the same CP437 terminal, must look the same cell
// for cell from the title to the last rule.
#include <gtest/gtest.h>

#include <filesystem>

#include "bulletin/ansi_bulletin.h"
#include "bulletin/bulletin_writer.h"
#include "tests/bulletin/bulletin_fixture.h"
#include "tests/bulletin/cp437_terminal.h"
#include "tests/e2e/pty_harness.h"

namespace zorvane::e2e {
namespace {

using testing::cp437Terminal;
using testing::readBytes;
using testing::shownCell;
using testing::TempFolder;
using testing::writeBytes;

// Every cell of rows 1 to 22 as the caller sees it; the first difference.
std::string firstDifference(const testing::VirtualTerminal& game,
                            const testing::VirtualTerminal& bulletin) {
    for (int y = 1; y <= door::kBulletinRows; ++y)
        for (int x = 1; x <= 80; ++x)
            if (shownCell(game.cell(x, y)) != shownCell(bulletin.cell(x, y)))
                return "row " + std::to_string(y) + " column " + std::to_string(x) + ": game '" +
                       shownCell(game.cell(x, y)) + "', bulletin '" +
                       shownCell(bulletin.cell(x, y)) + "'\ngame:\n" + game.screenText() +
                       "bulletin:\n" + bulletin.screenText();
    return "";
}

TEST(BulletinScreenE2E, EachAnsiBulletinIsTheScreenTheGameShows) {
    TempFolder folder;
    std::filesystem::copy_file(std::string(ZORVANE_SOURCE_DIR) + "/sample/ZORVANE.INI",
                               folder.file("ZORVANE.INI"));
    testing::writeScoreFile(folder.file("ZORVANE.SCO"),
                            testing::scoreTableOf(testing::hostileScores()));
    writeBytes(folder.file("LEAGUE.INI"), testing::leagueSettings("Fruit <League>", folder.dir()));
    ASSERT_EQ(saveLeagueTable(leagueTablePath(folder.dir()), testing::hostileLeague()), 0);
    const std::string out = folder.file("out/");
    std::filesystem::create_directory(out);
    const door::BulletinOutcome written = door::writeBulletins(folder.dir(), folder.dir(), out);
    ASSERT_EQ(written.written, 8) << written.fault;

    // An 8-bit terminal to walk with; the comparison reads the bytes the
    // door sent through the CP437 terminal, as the bulletins are read.
    PtyHarness pty(24, 80, false);
    pty.start({"-m", folder.dir(), "-E", "cp437", "--pause-scale", "0"});
    const auto until = std::chrono::steady_clock::now() + kPatience;
    while (!pty.find("Coin Left") && std::chrono::steady_clock::now() < until) {
        pty.settle(100ms);
        if (pty.find("ENTER")) pty.send("\r");
    }
    ASSERT_TRUE(pty.find("Coin Left")) << pty.screenText();
    pty.send("s");
    ASSERT_TRUE(pty.waitForText("#  Name")) << pty.screenText();
    ASSERT_TRUE(pty.waitForText("ENTER"));
    pty.settle(200ms);
    auto game = cp437Terminal(pty.output(), false);
    auto bulletin = cp437Terminal(readBytes(out + "zorvane-scores.ans"));
    EXPECT_EQ(firstDifference(*game, *bulletin), "");
    EXPECT_TRUE(bulletin->shows("<script>alert(1)</script>"));

    // Enter: the league's table, after the BBS's own.
    const std::size_t before = pty.output().size();
    pty.send("\r");
    ASSERT_TRUE(pty.waitForText("BBS")) << pty.screenText();
    ASSERT_TRUE(pty.waitForText("ENTER"));
    pty.settle(200ms);
    // The league screen starts by clearing, so its bytes stand alone.
    game = cp437Terminal(pty.output().substr(before), false);
    bulletin = cp437Terminal(readBytes(out + "zorvane-league.ans"));
    EXPECT_EQ(firstDifference(*game, *bulletin), "");
    EXPECT_TRUE(bulletin->shows("Fruit <League>"));
    pty.send("\r");
}

}  // namespace
}  // namespace zorvane::e2e
