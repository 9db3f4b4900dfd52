// A clock for the door host's tests that only moves when told.
#pragma once

#include <cstdint>

#include "visit/clock.h"

namespace zorvane::testing {

// Time stands still until advance() moves it: a 300 s limit costs nothing.
class VirtualClock : public door::Clock {
  public:
    int64_t nowUs() override { return now_; }
    void advance(int64_t us) { now_ += us; }
    void advanceTo(int64_t us) {
        if (us > now_) now_ = us;
    }

  private:
    int64_t now_ = 0;
};

}  // namespace zorvane::testing
