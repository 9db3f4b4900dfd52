// A door server's member BBS page against its ANSI bulletin: the game, run
// on the test host for a caller of that BBS, shows the page after High
// Scores, and the bulletin read through a CP437 terminal must show the same
// cells from the title to the last rule. (The door host has no member
// callers yet, so this one is not end to end; the other tables are, in
// bulletin_screen_e2e_test.)
#include <gtest/gtest.h>

#include "bulletin/ansi_bulletin.h"
#include "bulletin/bulletin_table.h"
#include "line/encoding.h"
#include "tests/bulletin/bulletin_fixture.h"
#include "tests/bulletin/cp437_terminal.h"
#include "tests/support/test_host.h"
#include "visit/sgr.h"

namespace zorvane::door {
namespace {

// A model cell as a CP437 terminal shows it, in shownCell's words.
std::string shownModelCell(const Cell& cell) {
    testing::ScreenCell shown;
    if (cell.ch == 0x00 || cell.ch == ' ')
        shown.ch = " ";
    else if (cell.ch < 0x20 || cell.ch == 0x7F)
        shown.ch = "?";
    else
        shown.ch = std::string(cp437ToUtf8(cell.ch));
    shown.fg = ansiColour(cell.attr & 0x07);
    shown.bg = ansiColour((cell.attr >> 4) & 0x07);
    shown.bold = (cell.attr & 0x08) != 0;
    shown.blink = (cell.attr & 0x80) != 0;
    return testing::shownCell(shown);
}

TEST(BbsBulletinScreen, TheMemberBbsPageCellForCell) {
    testing::TempFolder folder;
    BbsTables tables;
    tables.tables = {{"ABC", "Anna's <Board>", {{"Anna Berg", 120}, {"@X4F|08Red", 90}}}};
    testing::writeBytes(bbsTablesPath(folder.dir()), serialiseBbsTables(tables));
    testing::writeBytes(folder.file("ZORVANE.INI"), "StartCredit = 100\n");
    testing::TestHost host;
    host.setDataDirectory(folder.dir());
    host.moduleDir = folder.dir();
    host.bbsTag = "ABC";
    host.iniValues = {{"StartCredit", "100"},
                      {"MinimumCredit", "10"},
                      {"MaximumCredit", "50"},
                      {"MaximumToWin", "5000"}};
    host.keys("\rs\r");  // the title, High Scores, Enter: the BBS's page
    EXPECT_THROW(testing::runModule(host), testing::ScriptExhausted);
    ASSERT_EQ(host.screen.text(7, 34, 47), "Anna's <Board>") << "the page is up";

    auto bulletin = testing::cp437Terminal(ansiBulletin(bbsBulletin(tables.tables[0]), "20261225"));
    for (int y = 1; y <= kBulletinRows; ++y)
        for (int x = 1; x <= 80; ++x)
            ASSERT_EQ(testing::shownCell(bulletin->cell(x, y)),
                      shownModelCell(host.screen.at(x, y)))
                << "row " << y << " column " << x << "\n"
                << bulletin->screenText();
}

}  // namespace
}  // namespace zorvane::door
