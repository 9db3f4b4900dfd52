// The HTML bulletins in a real browser: headless Chromium loads each page,
// and its DOM is read back (check_html.py) for every place, name and score,
// after tidy and html5lib have validated the page. Skips, saying so, where
// Chromium or the validators are not installed.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "bulletin/bulletin_text.h"
#include "bulletin/bulletin_writer.h"
#include "tests/bulletin/bulletin_fixture.h"

namespace zorvane::door {
namespace {

using testing::readBytes;
using testing::TempFolder;
using testing::writeBytes;

const char* const kPython = "/usr/bin/python3";

bool installed(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a shell command; its exit status, and what it printed in output.
int run(const std::string& command, std::string& output) {
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return -1;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    const int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string quoted(const std::string& path) {
    return "'" + path + "'";
}

// The rows as the page must show them, for check_html.py.
std::string expectedRows(const BulletinTable& table) {
    std::string out = "[";
    for (const BulletinPlace& place : table.places) {
        out += out.size() > 1 ? ",\n" : "\n";
        out += "[" + std::to_string(place.place) + ", " + jsonQuoted(unicodeText(place.name));
        if (table.hasBbs) out += ", " + jsonQuoted(unicodeText(place.bbs));
        out += ", " + std::to_string(place.score) + "]";
    }
    return out + "]\n";
}

TEST(BulletinBrowser, ChromiumShowsEveryPlaceNameAndScoreAsText) {
    if (!installed("chromium"))
        GTEST_SKIP() << "chromium is not installed: the pages are not rendered";
    if (!installed("tidy") ||
        std::system((std::string(kPython) + " -c 'import html5lib'").c_str()) != 0)
        GTEST_SKIP() << "tidy or python3-html5lib is not installed: the pages are not validated";

    TempFolder folder;
    const ScoreTable scores = testing::scoreTableOf(testing::hostileScores());
    testing::writeScoreFile(folder.file("ZORVANE.SCO"), scores);
    writeBytes(folder.file("LEAGUE.INI"), testing::leagueSettings("Fruit <League>", folder.dir()));
    const LeagueTable league = testing::hostileLeague();
    ASSERT_EQ(saveLeagueTable(leagueTablePath(folder.dir()), league), 0);
    const std::string out = folder.file("out/");
    std::filesystem::create_directory(out);
    ASSERT_EQ(writeBulletins(folder.dir(), folder.dir(), out).written, 8);

    const std::string profile = folder.file("chromium-profile");
    std::filesystem::create_directory(profile);
    for (const BulletinTable& table : {scoreBulletin(scores), leagueBulletin(league)}) {
        const std::string page = out + table.stem + ".html";
        const std::string dom = folder.file(table.stem + ".dom");
        const std::string expected = folder.file(table.stem + ".expected.json");
        writeBytes(expected, expectedRows(table));
        std::string chromiumSaid;
        const int rendered =
            run("timeout 120 chromium --headless --disable-gpu --no-first-run "
                "--disable-background-networking --disable-component-update --disable-sync " +
                    std::string(::geteuid() == 0 ? "--no-sandbox " : "") +
                    "--user-data-dir=" + quoted(profile) + " --dump-dom " +
                    quoted("file://" + page) + " > " + quoted(dom),
                chromiumSaid);
        ASSERT_EQ(rendered, 0) << chromiumSaid;
        ASSERT_NE(readBytes(dom).find("</table>"), std::string::npos) << chromiumSaid;
        std::string faults;
        EXPECT_EQ(run(std::string(kPython) + " " + ZORVANE_SOURCE_DIR +
                          "/tests/bulletin/check_html.py " + quoted(page) + " " + quoted(dom) +
                          " " + quoted(out + table.stem + ".json") + " " + quoted(expected),
                      faults),
                  0)
            << table.stem << ":\n"
            << faults;
    }
}

}  // namespace
}  // namespace zorvane::door
