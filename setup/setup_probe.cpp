// The setup as this process meets it: opened and asked with the process's
// own (effective) rights, as the visit will be.
#include "setup/setup_probe.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "files/file_names.h"

namespace zorvane::door {

std::optional<std::string> iniFault(const std::string& moduleDir) {
    const std::string path = settingsPath(moduleDir);
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return "cannot read " + path + ": " + std::strerror(errno);
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    if (!regular) return "cannot read " + path + ": not a regular file";
    return std::nullopt;
}

std::optional<std::string> directoryFault(const std::string& dir) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) return "directory " + dir + ": " + std::strerror(errno);
    if (!S_ISDIR(st.st_mode)) return "directory " + dir + ": not a directory";
    if (::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return "directory " + dir + ": cannot make files in it (" + std::strerror(errno) + ")";
    return std::nullopt;
}

}  // namespace zorvane::door
