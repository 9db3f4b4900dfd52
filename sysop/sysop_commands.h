// Sysop commands: jobs the same program does for the sysop at a shell
// (--scores, --who, ...), with no caller and no raw mode, on the same -m and
// -d as a visit. Each is one row of a table and one file of its own.
#pragma once

#include <string>
#include <string_view>

#include "setup/option_values.h"

namespace zorvane::door {

// What a command prints, and its exit status: 0 done, 1 it could not be done
// (or, for --check, a visit would not start).
struct SysopResult {
    int status = 0;
    std::string out;  // for standard output
    std::string err;  // for standard error, one line a fault
};

struct SysopCommand {
    const char* name;  // its option, without the dashes
    bool takesValue;   // the value is kept in Options::sysopValue
    bool printsJson;   // --json is taken; the others refuse it
    SysopResult (*run)(const Options& options);
};

// nullptr when no sysop command has this name.
const SysopCommand* findSysopCommand(std::string_view name);

// Records the command in options; false, with a message, when another one
// is already asked for (one command a run).
bool chooseSysopCommand(Options& options, const SysopCommand& command, std::string_view value,
                        std::string& error);

// Runs options.sysopCommand and prints what it says: its exit status.
int runSysopCommand(const Options& options);

// The commands, each in its own sysop_*.cpp.
SysopResult showScoreTable(const Options& options);
SysopResult resetScoreTable(const Options& options);
SysopResult showNodesInPlay(const Options& options);
SysopResult clearNodeSlot(const Options& options);
SysopResult exportLeagueCommand(const Options& options);
SysopResult importLeagueCommand(const Options& options);
SysopResult showLeagueTable(const Options& options);
SysopResult checkSetup(const Options& options);
SysopResult makeMemberSecret(const Options& options);
SysopResult writeBulletinsCommand(const Options& options);

// After a command changed a table: the bulletins written again where
// BULLETIN.INI says; a fault is one log line and a note in result.err, the
// command's status stays.
void refreshBulletinsAfterChange(const Options& options, SysopResult& result);

}  // namespace zorvane::door
