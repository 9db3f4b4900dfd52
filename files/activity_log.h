// The BBS activity log: one line per event, appended by every node to the
// same file, so each line goes out in a single write(2) on an O_APPEND file.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "host/safe_open.h"

namespace zorvane {

// "2026-12-22 10:15:03 node 1  text" and a line feed. Line breaks inside
// text become blanks: one event is one line.
std::string formatLogLine(const std::tm& local, int node, std::string_view text);

class ActivityLog {
  public:
    // links: Follow only for a log the sysop named; the default one sits in
    // the shared module directory, where a planted link must not lead.
    ActivityLog(std::string path, int node, Links links = Links::Refuse)
        : path_(std::move(path)), node_(node), links_(links) {}
    ActivityLog(const ActivityLog&) = delete;
    ActivityLog& operator=(const ActivityLog&) = delete;

    // Appends one line stamped with the local time. A log that cannot be
    // written never stops the game: false, and one note on stderr when
    // stderr is not a terminal (it may be the caller's screen).
    bool write(std::string_view text);

  private:
    int open();
    void complainOnce(const char* what);

    std::string path_;
    int node_;
    Links links_;
    bool complained_ = false;
};

}  // namespace zorvane
