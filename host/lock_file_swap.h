// Putting a fresh lock file in the place of one that is held for ever (by
// a process that no one can make let go), and telling a lock on a file that
// was put aside so from one that still counts.
#pragma once

#include <sys/stat.h>

#include <string>

namespace zorvane {

// Renames a fresh file into path's place while path still names old's
// file: the old file's owner, group and the bits of it that
// kSharedFileMode allows, already flock'd and write-marked (host/
// write_mark.h), so no claim finds it free in between. A descriptor, or
// -errno (then path is left as it was).
int replaceLockFile(int old, const std::string& path);

// Whether path still names the file whose fstat is held. A lock taken on a
// file just replaced excludes no one: its taker opens the path again.
bool lockFileStillAt(const struct stat& held, const std::string& path);

}  // namespace zorvane
