// The arrival times of the last key bytes, in a ring.
#include "visit/key_flood.h"

#include <algorithm>

namespace zorvane::door {

void KeyFlood::arrived(std::size_t count, int64_t nowUs) {
    // Only the last kBytes count: a big read fills the ring at once.
    for (std::size_t i = 0; i < std::min(count, kBytes); ++i) {
        times_[next_] = nowUs;
        next_ = (next_ + 1) % kBytes;
    }
    filled_ = std::min(filled_ + count, kBytes);
}

bool KeyFlood::on() const {
    return filled_ == kBytes && lastUs() - times_[next_] <= kWithinUs;
}

}  // namespace zorvane::door
