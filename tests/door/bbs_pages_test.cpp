// The door lines the per-BBS pages and the Synchronet installer give a
// sysop, taken from the files themselves, with each BBS's placeholders
// filled in as that BBS would, must parse with the program's own options
// and name the drop file by a path the door can open.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "door/options.h"

namespace zorvane::door {
namespace {

namespace fs = std::filesystem;

const std::string kSource = ZORVANE_SOURCE_DIR;

// What each BBS puts in place of its placeholders: paths for the drop
// file (a bare name where the BBS gives one), numbers for the rest.
const std::map<std::string, std::string> kFilledIn = {
    // Synchronet
    {"%f", "/sbbs/node3/DOOR32.SYS"},
    {"%n", "/sbbs/node3/"},
    {"%#", "3"},
    // WWIV
    {"%E", "/opt/wwiv/e/1/temp/door32.sys"},
    {"%R", "/opt/wwiv/e/1/temp/door.sys"},
    {"%D", "/opt/wwiv/e/1/temp/dorinfo1.def"},
    {"%C", "/opt/wwiv/e/1/temp/chain.txt"},
    {"%N", "1"},
    {"%T", "253"},
    {"%H", "5"},
    // Mystic
    {"%P", "/mystic/temp1/"},
    {"%3", "1"},
    // ENiGMA½: {dropFile} is the bare name, {dropFilePath} the path
    {"{dropFilePath}", "/enigma/drop/node3/DOOR32.SYS"},
    {"{dropFile}", "DOOR32.SYS"},
    {"{node}", "3"},
    {"{srvPort}", "4711"},
    // a wrapper's arguments (Magicka, Talisman)
    {"$1", "3"},
    {"$2", "5"},
};

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string fillIn(std::string word) {
    // Longest first, so {dropFilePath} is not taken for {dropFile}.
    std::vector<std::pair<std::string, std::string>> byLength(kFilledIn.begin(), kFilledIn.end());
    std::sort(byLength.begin(), byLength.end(),
              [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    for (const auto& [placeholder, value] : byLength)
        for (std::size_t at = word.find(placeholder); at != std::string::npos;
             at = word.find(placeholder, at + value.size()))
            word.replace(at, placeholder.size(), value);
    return word;
}

// A shell line split into words: blanks separate, double quotes group.
std::vector<std::string> shellWords(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, any = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (any) words.push_back(word);
            word.clear();
            any = false;
        } else {
            word += c;
            any = true;
        }
    }
    if (any) words.push_back(word);
    return words;
}

struct DoorLine {
    std::string where;  // file and line, for the message
    std::vector<std::string> args;
};

// Indented lines that run the program (a trailing backslash continues one),
// and ENiGMA½'s args: [ "...", ... ] arrays.
std::vector<DoorLine> doorLines(const fs::path& file) {
    std::vector<DoorLine> found;
    std::istringstream in(slurp(file));
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string where = file.filename().string() + ":" + std::to_string(number);
        if (const std::size_t at = line.find("args: ["); at != std::string::npos) {
            std::string array = line.substr(at + 7);
            while (array.find(']') == std::string::npos && std::getline(in, line)) {
                ++number;
                array += " " + line;
            }
            DoorLine door{where, {}};
            std::string rest = array.substr(0, array.find(']'));
            for (std::size_t q = rest.find('"'); q != std::string::npos; q = rest.find('"', q)) {
                const std::size_t end = rest.find('"', q + 1);
                door.args.push_back(rest.substr(q + 1, end - q - 1));
                q = end + 1;
            }
            found.push_back(door);
            continue;
        }
        const std::size_t program = line.find("/usr/games/zorvane ");
        if (program == std::string::npos || line.find("    ") != 0) continue;
        std::string command = line.substr(program + std::string("/usr/games/zorvane").size());
        while (!command.empty() && command.back() == '\\' && std::getline(in, line)) {
            ++number;
            command.pop_back();
            command += " " + line;
        }
        found.push_back({where, shellWords(command)});
    }
    return found;
}

TEST(BbsPages, EveryDoorLineParsesAndNamesADropFileByItsPath) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(kSource + "/docs/bbs"))
        if (entry.path().extension() == ".md" && entry.path().filename() != "README.md")
            files.push_back(entry.path());
    files.push_back(kSource + "/dist/synchronet/install-xtrn.ini");
    ASSERT_GE(files.size(), 7u);
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        std::vector<DoorLine> lines = doorLines(file);
        if (file.extension() == ".ini") {
            // install-xtrn.ini's cmd = ... line
            std::istringstream in(slurp(file));
            std::string line;
            while (std::getline(in, line))
                if (line.rfind("cmd", 0) == 0 &&
                    line.find("/usr/games/zorvane ") != std::string::npos)
                    lines.push_back(
                        {"install-xtrn.ini cmd",
                         shellWords(line.substr(line.find("/usr/games/zorvane") + 18))});
        }
        EXPECT_FALSE(lines.empty()) << file.filename() << " gives no door line";
        for (const DoorLine& door : lines) {
            std::vector<std::string> args{"zorvane"};
            for (const std::string& a : door.args) args.push_back(fillIn(a));
            for (const std::string& a : args) {
                EXPECT_EQ(a.find_first_of("%{}$<>"), std::string::npos)
                    << door.where << ": '" << a << "' is a placeholder no BBS fills in";
            }
            std::vector<const char*> argv;
            for (const std::string& a : args) argv.push_back(a.c_str());
            Options o;
            std::string error;
            EXPECT_EQ(parseOptions(static_cast<int>(argv.size()), argv.data(), o, error),
                      ParseOutcome::Run)
                << door.where << ": " << error;
            EXPECT_TRUE(o.sysopCommand.empty()) << door.where << ": a door line runs a visit";
            ASSERT_TRUE(o.dropFile) << door.where << ": no -D";
            EXPECT_EQ(o.dropFile->front(), '/')
                << door.where << ": -D " << *o.dropFile << " is no path the door can open";
        }
    }
}

}  // namespace
}  // namespace zorvane::door
