// --league-export and --league-import: the league commands as sysop
// commands, for the BBS's event scheduler or a systemd timer. Each line of
// their work goes to the activity log and to standard output.
#include <ctime>

#include "files/activity_log.h"
#include "files/file_names.h"
#include "host/version.h"
#include "league/league_commands.h"
#include "league/league_table.h"
#include "sysop/sysop_commands.h"
#include "sysop/sysop_league_setup.h"

namespace zorvane::door {

namespace {

// The log's node column: these runs are no node's.
constexpr int kNoNode = 0;

SysopResult runLeague(const Options& options, int (*work)(const LeagueRun&, std::string&)) {
    SysopResult result;
    LeagueRun run;
    std::string error;
    if (!readLeagueSetup(options, run.settings, error)) {
        result.status = 1;
        result.err = "zorvane: " + error + "\n";
        return result;
    }
    run.dataDirectory = options.dataDirectory();
    run.now = std::time(nullptr);
    ActivityLog log(options.logPath(), kNoNode);
    const std::string product = kLogPrefix;
    run.log = [&](std::string_view line) {
        log.write(product + std::string(line));
        result.out += std::string(line) + "\n";
    };
    result.status = work(run, error);
    if (result.status != 0) {
        log.write(product + error);
        result.err = "zorvane: " + error + "\n";
    }
    return result;
}

}  // namespace

SysopResult exportLeagueCommand(const Options& options) {
    return runLeague(options, exportLeague);
}

SysopResult importLeagueCommand(const Options& options) {
    // The bulletins follow the league's table only when an import changed
    // it: a run that took nothing leaves them, and their dates, alone.
    const std::string path = leagueTablePath(options.dataDirectory());
    LeagueTable before, after;
    const int beforeError = loadLeagueTable(path, before);
    SysopResult result = runLeague(options, importLeague);
    const int afterError = loadLeagueTable(path, after);
    if (afterError == 0 &&
        (beforeError != 0 || before.best != after.best || before.league != after.league))
        refreshBulletinsAfterChange(options, result);
    return result;
}

}  // namespace zorvane::door
