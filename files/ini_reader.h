// Reads one value from a sysop's INI file: "Key = Value" lines, any case for
// the key, ';' and '#' comment lines, [sections] ignored, CR LF tolerated.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace zorvane {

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

// The whole of an INI file; nullopt when it cannot be read.
std::optional<std::string> readIniFile(const std::string& path);

// The settings files of one visit, each read on its first look-up and then
// served from memory: the module asks for its values one key at a time, and
// a file that changes mid-visit must not give it half of each version.
class IniFiles {
  public:
    std::optional<std::string> value(const std::string& path, std::string_view key);

  private:
    std::map<std::string, std::optional<std::string>, std::less<>> contents_;
};

}  // namespace zorvane
