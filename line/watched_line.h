// The caller's line as a visit uses it: the one place that knows the caller
// is gone. A read that finds the line closed, or a write that fails, is a
// hang-up, and after it the line is neither read nor written again, so
// neither side of the visit can talk to a line the other found dead.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "line/connection.h"

namespace zorvane::door {

class WatchedLine : public Connection {
  public:
    explicit WatchedLine(Connection& line) : line_(line) {}

    ReadStatus readAvailable(std::string& into) override {
        if (hungUp_) return ReadStatus::Closed;
        const ReadStatus status = line_.readAvailable(into);
        if (status == ReadStatus::Closed) hungUp_ = true;
        return status;
    }
    bool writeAll(std::string_view bytes) override {
        if (!hungUp_ && !line_.writeAll(bytes)) hungUp_ = true;
        return !hungUp_;
    }
    bool waitReadable(int64_t timeoutUs) override { return line_.waitReadable(timeoutUs); }

    bool hungUp() const { return hungUp_; }

  private:
    Connection& line_;
    bool hungUp_ = false;
};

}  // namespace zorvane::door
