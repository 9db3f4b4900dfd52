// A directory a sysop command reads from: a mistyped -m or -d must not pass
// for a BBS where no one has played yet.
#pragma once

#include <optional>
#include <string>

namespace zorvane::door {

// "the data directory /bbs/z/ does not exist" when dir is not there (what:
// "module" or "data"); nothing when it is, or when something else is wrong
// with it, which the file's own read then says.
std::optional<std::string> missingDirectory(const char* what, const std::string& dir);

}  // namespace zorvane::door
