// A sysop who runs a command as root (sudo zorvane --reset-scores) must not
// leave behind a shared file that the door's own account cannot write: the
// next visits would play and save nothing. Run as root, a file made in a
// shared directory is given that directory's owner and group, mode 0660
// (the mode the shared files are made with).
// For any other account nothing changes: its umask and a setgid directory
// decide, as for every file it makes.
#pragma once

#include <sys/types.h>

#include <string>

namespace zorvane {

// Gives the file just made at path (open as fd) to the owner and group of
// its directory, with mode (its creation mode, whatever root's umask), when
// this process is root and the directory is not root's own. 0, or the
// errno of a change that failed.
int giveToDirectoryOwner(int fd, const std::string& path, mode_t mode);

// open(2) with O_CREAT that knows whether it made the file, so that run as
// root a file it made goes to its directory's owner (and, when that cannot
// be done, is removed again: -1 with errno). A descriptor, or -1 with errno.
int openCreating(const std::string& path, int flags, mode_t mode);

// mkdir(2) that, run as root, gives the folder it made to the owner and
// group of the folder it is made in, with mode (and the setgid bit the new
// folder inherited). 0, EEXIST when it was there, or another errno.
int makeSharedFolder(const std::string& path, mode_t mode);

}  // namespace zorvane
