// zorvane: runs the game for one caller as a door of a Unix BBS, or one of
// the sysop's commands. Exit status: that of the visit (door/run_door.h) or
// the command; 2 for a bad command line.
#include <cstdio>
#include <string>

#include "door/options.h"
#include "door/run_door.h"
#include "host/version.h"
#include "sysop/sysop_commands.h"

using namespace zorvane;
using namespace zorvane::door;

int main(int argc, char** argv) {
    Options options;
    std::string error;
    switch (parseOptions(argc, argv, options, error)) {
        case ParseOutcome::Help:
            std::fputs(usageText(), stdout);
            return 0;
        case ParseOutcome::Version:
            std::printf("%s\n", kVersionText);
            return 0;
        case ParseOutcome::UsageError:
            std::fprintf(stderr, "zorvane: %s\nTry 'zorvane --help' for the options.\n",
                         error.c_str());
            return 2;
        case ParseOutcome::Run:
            break;
    }
    if (!options.sysopCommand.empty()) return runSysopCommand(options);
    return runDoor(options, argc, argv);
}
