// Telling a missing directory from a missing file.
#include "sysop/sysop_directory.h"

#include <sys/stat.h>

#include <cerrno>

namespace zorvane::door {

std::optional<std::string> missingDirectory(const char* what, const std::string& dir) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR)) return std::nullopt;
    return std::string("the ") + what + " directory " + dir + " does not exist";
}

}  // namespace zorvane::door
