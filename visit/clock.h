// The one clock the door host's waits and timers read. The real one is the
// monotonic system clock; tests bring one that only moves when told.
#pragma once

#include <time.h>

#include <cstdint>

namespace zorvane::door {

class Clock {
  public:
    virtual ~Clock() = default;
    // Microseconds since some fixed moment; never goes backwards.
    virtual int64_t nowUs() = 0;
};

class MonotonicClock : public Clock {
  public:
    int64_t nowUs() override {
        timespec ts{};
        ::clock_gettime(CLOCK_MONOTONIC, &ts);
        return static_cast<int64_t>(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
    }
};

}  // namespace zorvane::door
