// Reading BULLETIN.INI.
#include "bulletin/bulletin_settings.h"

#include <cerrno>
#include <vector>

#include "files/file_names.h"
#include "files/ini_reader.h"
#include "host/safe_open.h"

namespace zorvane::door {

namespace {

constexpr std::size_t kMaxSettingsSize = 64 * 1024;

}  // namespace

BulletinSettings readBulletinSettings(const std::string& moduleDir) {
    BulletinSettings settings;
    const std::string path = bulletinSettingsPath(moduleDir);
    std::vector<uint8_t> bytes;
    // The sysop's own file: a link to it is followed, as for ZORVANE.INI.
    const int error = readWholeFile(path, bytes, kMaxSettingsSize, Links::Follow);
    if (error == ENOENT || error == ENOTDIR) return settings;
    if (error != 0) {
        settings.fault = "cannot read " + path + " (" + sharedFileError(error) + ")";
        return settings;
    }
    const std::optional<std::string> directory =
        findIniValue(std::string(bytes.begin(), bytes.end()), "Directory");
    if (!directory || directory->empty()) {
        settings.fault = path + " names no Directory";
        return settings;
    }
    std::string dir = *directory;
    if (dir.front() != '/') dir = moduleDir + dir;
    if (dir.back() != '/') dir += '/';
    settings.directory = dir;
    return settings;
}

}  // namespace zorvane::door
