// The program's name and version, for --version.
#pragma once

namespace zorvane::door {

const char* versionText();

}  // namespace zorvane::door
