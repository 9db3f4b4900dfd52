// Reads one value from a sysop's INI file: "Key = Value" lines, any case for
// the key, ';' and '#' comment lines, [sections] ignored, CR LF tolerated.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zorvane::door {

// The value of the first line naming key, blanks around it trimmed; nullopt
// when no line names it.
std::optional<std::string> findIniValue(std::string_view content, std::string_view key);

// The same from a file; nullopt also when the file cannot be read.
std::optional<std::string> readIniValue(const std::string& path, std::string_view key);

}  // namespace zorvane::door
