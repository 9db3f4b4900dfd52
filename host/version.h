// The version every banner, log line and --version names, spelled here
// once: CMakeLists.txt reads it from the #define below, and a test holds
// debian/changelog and the manual page to it.
#pragma once

#define ZORVANE_VERSION "1.1"

namespace zorvane {

inline constexpr const char* kVersion = ZORVANE_VERSION;
// What opens each line the door writes to the activity log.
inline constexpr const char* kLogPrefix = "Zorvane " ZORVANE_VERSION " : ";
// The program's name and version, as --version prints them.
inline constexpr const char* kVersionText =
    "zorvane " ZORVANE_VERSION " - Tarnhollowen Productions";

}  // namespace zorvane
