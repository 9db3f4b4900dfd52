// One visit of a caller at the door, from the drop file to the end.
#pragma once

#include "setup/option_values.h"

namespace zorvane::door {

// Runs the visit the options describe. Exit status: 0 a visit, 1 an
// internal error, 2 a bad drop file or a module directory without room for
// node locks (nothing written), 3 no free node.
int runDoor(const Options& options, int argc, char** argv);

}  // namespace zorvane::door
