// The command line of zorvane: what the BBS tells the door about the caller,
// the node and the files, checked before anything runs.
#pragma once

#include <string>

#include "setup/option_values.h"

namespace zorvane::door {

enum class ParseOutcome { Run, Help, Version, UsageError };

// Fills options from argv; on UsageError, error holds a one-line message.
ParseOutcome parseOptions(int argc, const char* const* argv, Options& options, std::string& error);

const char* usageText();

}  // namespace zorvane::door
