// The limits of a visit: the inactivity limit with its warning bell, and
// the caller's time left with its one-minute warning. Handed the time;
// says what is due, and when next something will be.
#pragma once

#include <cstdint>
#include <optional>

namespace zorvane::door {

class VisitLimits {
  public:
    // The bell rings this long before the inactivity limit.
    static constexpr int64_t kBellBeforeUs = 10'000'000;
    // The caller is told this long before the time left runs out.
    static constexpr int64_t kTimeWarningUs = 60'000'000;

    // idleSeconds 0: no inactivity limit; no minutesLeft: no time limit.
    VisitLimits(int64_t startUs, int idleSeconds, std::optional<int> minutesLeft);

    enum class Due { Nothing, Bell, TimeWarning, TimeUp, Inactivity };
    // What is due at nowUs, the ends first. A bell or a warning is due once
    // (the bell again after a key).
    Due check(int64_t nowUs);
    // When check next has something to say; INT64_MAX: never.
    int64_t nextDueUs() const;
    // A key came: the inactivity limit starts again.
    void keyArrived(int64_t nowUs);
    int idleSeconds() const { return static_cast<int>(idleLimitUs_ / 1'000'000); }

  private:
    int64_t idleLimitUs_;
    int64_t lastKeyUs_;
    bool bellRung_ = false;
    int64_t timeUpAtUs_ = -1;  // -1: no time limit
    bool timeWarned_ = false;
};

}  // namespace zorvane::door
