// When the bell, the warning and the two ends of a visit are due.
#include "visit/visit_limits.h"

#include <algorithm>
#include <limits>

namespace zorvane::door {

VisitLimits::VisitLimits(int64_t startUs, int idleSeconds, std::optional<int> minutesLeft)
    : idleLimitUs_(static_cast<int64_t>(idleSeconds) * 1'000'000),
      lastKeyUs_(startUs),
      timeUpAtUs_(minutesLeft
                      ? startUs + static_cast<int64_t>(std::max(*minutesLeft, 0)) * 60'000'000
                      : -1) {}

void VisitLimits::keyArrived(int64_t nowUs) {
    lastKeyUs_ = nowUs;
    bellRung_ = false;
}

VisitLimits::Due VisitLimits::check(int64_t nowUs) {
    if (timeUpAtUs_ >= 0) {
        if (nowUs >= timeUpAtUs_) return Due::TimeUp;
        if (!timeWarned_ && nowUs >= timeUpAtUs_ - kTimeWarningUs) {
            timeWarned_ = true;
            return Due::TimeWarning;
        }
    }
    if (idleLimitUs_ <= 0) return Due::Nothing;
    const int64_t quiet = nowUs - lastKeyUs_;
    if (quiet >= idleLimitUs_) return Due::Inactivity;
    // One warning bell, only where the limit leaves room for a warning.
    if (!bellRung_ && idleLimitUs_ > kBellBeforeUs && quiet >= idleLimitUs_ - kBellBeforeUs) {
        bellRung_ = true;
        return Due::Bell;
    }
    return Due::Nothing;
}

int64_t VisitLimits::nextDueUs() const {
    int64_t next = std::numeric_limits<int64_t>::max();
    if (timeUpAtUs_ >= 0) next = timeWarned_ ? timeUpAtUs_ : timeUpAtUs_ - kTimeWarningUs;
    if (idleLimitUs_ > 0) {
        int64_t at = lastKeyUs_ + idleLimitUs_;
        if (!bellRung_ && idleLimitUs_ > kBellBeforeUs) at -= kBellBeforeUs;
        next = std::min(next, at);
    }
    return next;
}

}  // namespace zorvane::door
