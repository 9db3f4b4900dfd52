// A line to the caller that tests script: bytes and a hang-up at set
// moments of a virtual clock, and a record of every write and wait.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "line/connection.h"
#include "tests/support/virtual_clock.h"

namespace zorvane::testing {

// Bytes that arrive at set moments of a virtual clock, and a hang-up. A wait
// moves the clock to the next arrival or by the whole timeout.
class ScriptedConnection : public door::Connection {
  public:
    explicit ScriptedConnection(VirtualClock& clock) : clock_(clock) {}

    ScriptedConnection& arriveAt(int64_t us, std::string_view bytes);
    ScriptedConnection& hangUpAt(int64_t us);
    // Writes fail (as with EPIPE) from this moment on.
    ScriptedConnection& breakWritesAt(int64_t us);

    door::ReadStatus readAvailable(std::string& into) override;
    bool writeAll(std::string_view bytes) override;
    bool waitReadable(int64_t timeoutUs) override;

    // Every write as it was made, and all of them joined.
    std::vector<std::string> writes;
    std::vector<int64_t> writeTimes;  // the clock at each write
    std::string written() const;
    // The timeout of every wait, in order.
    std::vector<int64_t> waits;
    int readsAfterClose = 0;

  private:
    struct Event {
        int64_t at;
        bool hangUp;
        std::string bytes;
    };
    VirtualClock& clock_;
    std::deque<Event> events_;  // in time order
    bool closed_ = false;
    int64_t breakWritesAt_ = -1;
};

}  // namespace zorvane::testing
