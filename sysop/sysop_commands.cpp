// The table of sysop commands and the one place that runs them: a new
// command is a row here and a file of its own.
#include "sysop/sysop_commands.h"

#include <cstdio>

namespace zorvane::door {

namespace {

const SysopCommand kSysopCommands[] = {
    {"scores", false, true, showScoreTable},
    {"reset-scores", false, false, resetScoreTable},
    {"who", false, true, showNodesInPlay},
    {"clear-node", true, false, clearNodeSlot},
    {"league-export", false, false, exportLeagueCommand},
    {"league-import", false, false, importLeagueCommand},
    {"league", false, true, showLeagueTable},
    {"check", false, false, checkSetup},
    {"member-secret", false, false, makeMemberSecret},
    {"bulletins", true, false, writeBulletinsCommand},
};

}  // namespace

const SysopCommand* findSysopCommand(std::string_view name) {
    for (const auto& command : kSysopCommands)
        if (name == command.name) return &command;
    return nullptr;
}

bool chooseSysopCommand(Options& options, const SysopCommand& command, std::string_view value,
                        std::string& error) {
    if (!options.sysopCommand.empty() && options.sysopCommand != command.name) {
        error =
            "--" + options.sysopCommand + " and --" + command.name + " are two commands; give one";
        return false;
    }
    options.sysopCommand = command.name;
    options.sysopValue = std::string(value);
    return true;
}

int runSysopCommand(const Options& options) {
    const SysopCommand* command = findSysopCommand(options.sysopCommand);
    if (command == nullptr) return 1;
    SysopResult result = command->run(options);
    std::fwrite(result.out.data(), 1, result.out.size(), stdout);
    std::fflush(stdout);
    std::fwrite(result.err.data(), 1, result.err.size(), stderr);
    return result.status;
}

}  // namespace zorvane::door
