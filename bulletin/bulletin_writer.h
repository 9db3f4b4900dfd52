// Writing the bulletins: every table the door keeps, each as ANSI, plain
// text, HTML and JSON, into one directory, each file replaced whole or
// left as it was.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "bulletin/bulletin_table.h"

namespace zorvane::door {

// The files of one table, by extension.
struct BulletinFile {
    const char* extension;
    std::string content;
};
std::vector<BulletinFile> bulletinFiles(const BulletinTable& table, std::string_view date);

// The tables to show: the high-score table, a door server's table of each
// member BBS where there are any, and the league's where LEAGUE.INI sets a
// league up. A table that cannot be read is left out, and fault says why.
// A new kind of table joins this list.
std::vector<BulletinTable> bulletinTables(const std::string& moduleDir, const std::string& dataDir,
                                          std::string& fault);

struct BulletinOutcome {
    int written = 0;
    int failed = 0;     // files left as they were
    std::string fault;  // the first reason, for the sysop
};

// Today as SAUCE dates it: CCYYMMDD, local time.
std::string bulletinDate();

// Reads the tables and writes their files into directory (ending in '/'),
// all under ZORVANE.LCK, so the bulletins follow the tables' changes in
// their order and no two writers share a temporary file.
BulletinOutcome writeBulletins(const std::string& moduleDir, const std::string& dataDir,
                               const std::string& directory,
                               std::string_view date = bulletinDate());

// After a table changed (a Quit that placed, --reset-scores, a league
// import): with BULLETIN.INI naming a directory, the bulletins are written
// again; a fault costs one line to log and nothing else.
void refreshBulletins(const std::string& moduleDir, const std::string& dataDir,
                      const std::function<void(std::string_view)>& log);

}  // namespace zorvane::door
