// The program's name and version, as --version prints them.
#include "setup/version.h"

namespace zorvane::door {

const char* versionText() {
    return "zorvane 1.1 - Tarnhollowen Productions";
}

}  // namespace zorvane::door
