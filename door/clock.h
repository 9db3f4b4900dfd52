// The one clock the door host's waits and timers read. The real one is the
// monotonic system clock; tests use a virtual one that only moves when told.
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

// Time stands still until advance() moves it: a 300 s limit costs nothing.
class VirtualClock : public Clock {
  public:
    int64_t nowUs() override { return now_; }
    void advance(int64_t us) { now_ += us; }
    void advanceTo(int64_t us) {
        if (us > now_) now_ = us;
    }

  private:
    int64_t now_ = 0;
};

}  // namespace zorvane::door
