// --bulletins DIR: the score bulletins written now, into DIR (a BBS's text
// folder, a web server's), for a timer or a first run; and the refresh the
// commands that change a table end with.
#include <sys/stat.h>

#include "bulletin/bulletin_writer.h"
#include "files/activity_log.h"
#include "files/file_names.h"
#include "sysop/sysop_commands.h"

namespace zorvane::door {

namespace {

// The log's node column: these runs are no node's.
constexpr int kNoNode = 0;

}  // namespace

SysopResult writeBulletinsCommand(const Options& options) {
    std::string directory = options.sysopValue;
    if (directory.empty()) return {2, "", "zorvane: --bulletins needs a directory\n"};
    if (directory.back() != '/') directory += '/';
    struct stat st {};
    if (::stat(directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return {1, "", "zorvane: " + directory + " is not a directory; nothing was written\n"};
    const BulletinOutcome outcome =
        writeBulletins(options.moduleDir, options.dataDirectory(), directory);
    SysopResult result;
    if (outcome.written > 0)
        result.out =
            std::to_string(outcome.written) + " bulletin files written in " + directory + "\n";
    if (!outcome.fault.empty()) {
        result.status = 1;
        result.err = "zorvane: " + outcome.fault;
        if (outcome.failed > 0)
            result.err += "; " + std::to_string(outcome.failed) + " files are left as they were";
        result.err += "\n";
    }
    return result;
}

void refreshBulletinsAfterChange(const Options& options, SysopResult& result) {
    ActivityLog log(options.logPath(), kNoNode);
    refreshBulletins(options.moduleDir, options.dataDirectory(), [&](std::string_view line) {
        log.write(line);
        result.err += "zorvane: " + std::string(line) + "\n";
    });
}

}  // namespace zorvane::door
