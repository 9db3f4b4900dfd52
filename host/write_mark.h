// A mark that a holder of a lock file sets beside its flock and that only a
// descriptor open for writing can set: a write lock of the open file over
// the whole file (F_OFD_SETLK). An account that may only read the file, or
// that kept a read-only descriptor from before its bits were tightened, can
// hold the flock but never the mark. Like the flock, it belongs to the open
// file and goes when the last descriptor of it is closed.
#pragma once

namespace zorvane {

// Sets the mark on fd: 0, or the errno (EAGAIN: another open file has a
// lock on the file; EBADF: fd is not open for writing).
int setWriteMark(int fd);

enum class MarkSeen { None, Write, Read };

// What another open file holds on fd's file: a writer's mark, a reader's
// lock (which only a reader takes, never a holder of the mark), or none.
MarkSeen markOn(int fd);

}  // namespace zorvane
