// Tells a key flood from typing: key bytes arriving far faster than any
// hand types, as a program or a stuck sender sends them. Under a flood the
// game may leave out screens that the waiting keys would replace at once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zorvane::door {

class KeyFlood {
  public:
    // 64 key bytes within 100 ms: 640 a second, where a fast typist makes
    // about 15 keys a second and a held key repeats about 30 times (three
    // bytes each for an arrow key). A pasted script of fewer than 64 bytes
    // is never a flood, however fast it comes.
    static constexpr std::size_t kBytes = 64;
    static constexpr int64_t kWithinUs = 100'000;
    // How long a question finds nothing waiting yet before it waits no
    // more: a flood's bytes come in reads a few ms apart, and a longer wait
    // would hold back the screen a flood ended on.
    static constexpr int64_t kSettleUs = 2'000;

    // count bytes came from the line at nowUs.
    void arrived(std::size_t count, int64_t nowUs);
    // The last kBytes bytes came within kWithinUs of each other.
    bool on() const;
    // When the last byte came; negative before any.
    int64_t lastUs() const { return filled_ == 0 ? -1 : times_[(next_ + kBytes - 1) % kBytes]; }

  private:
    // When each of the last kBytes bytes came, oldest at next_ once full.
    std::array<int64_t, kBytes> times_{};
    std::size_t next_ = 0;
    std::size_t filled_ = 0;
};

}  // namespace zorvane::door
