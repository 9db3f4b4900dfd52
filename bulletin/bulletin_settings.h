// BULLETIN.INI in the module directory, the one setting the bulletins
// need: where they go. ZORVANE.INI stays the machine's settings, as the
// game reads them.
//
//   Directory = /var/www/html/zorvane/
#pragma once

#include <optional>
#include <string>

namespace zorvane::door {

struct BulletinSettings {
    // Where the bulletins are written, ending in '/'; none: no bulletins.
    std::optional<std::string> directory;
    // Why a file that is there cannot be used; empty when it can.
    std::string fault;
};

// No file: no bulletins, no fault. A relative directory is taken from the
// module directory, as the other files are.
BulletinSettings readBulletinSettings(const std::string& moduleDir);

}  // namespace zorvane::door
