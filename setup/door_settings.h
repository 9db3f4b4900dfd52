// The door host's settings, filled in one place, once the caller, the node
// and the line's character set are known.
#pragma once

#include "line/encoding.h"
#include "setup/caller_setup.h"
#include "setup/option_values.h"
#include "setup/rlogin_caller.h"
#include "visit/door_host.h"

namespace zorvane::door {

// What a visit runs with: the caller's names, ANSI and time left as the
// drop file and the command line gave them, a door server's member BBS
// (member is empty otherwise), the node the visit holds, the character set
// chosen for the line, and the rest from the command line.
DoorSettings doorSettings(const Options& options, const CallerSetup& caller,
                          const RloginCaller& member, int node, Encoding encoding);

}  // namespace zorvane::door
