// Looks at the sysop's setup as a visit will use it: the settings file and
// the directories the door writes in. Each returns what is wrong, in one
// line for the sysop, or nothing.
#pragma once

#include <optional>
#include <string>

namespace zorvane::door {

// ZORVANE.INI in moduleDir is missing, not a regular file, or unreadable.
std::optional<std::string> iniFault(const std::string& moduleDir);

// dir is missing, not a directory, or this process cannot make files in it.
std::optional<std::string> directoryFault(const std::string& dir);

}  // namespace zorvane::door
