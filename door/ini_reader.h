// Reads one value from a sysop's INI file: "Key = Value" lines, any case for
// the key, ';' and '#' comment lines, [sections] ignored, CR LF tolerated.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zorvane::door {

// The UTF-8 byte-order mark, which the reader skips at the start of a file.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
inline bool startsWithByteOrderMark(std::string_view content) {
    return content.substr(0, kByteOrderMark.size()) == kByteOrderMark;
}

// The value of the first line naming key, blanks around it trimmed; nullopt
// when no line names it.
std::optional<std::string> findIniValue(std::string_view content, std::string_view key);

// The same from a file; nullopt also when the file cannot be read.
std::optional<std::string> readIniValue(const std::string& path, std::string_view key);

}  // namespace zorvane::door
