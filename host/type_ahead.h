// The local keyboard's type-ahead buffer, as the BIOS keeps it: a ring of 16
// slots that holds at most 15 keys (one slot stays free to tell full from
// empty). INT 16h AH=05h stores into it; hostPollKey drains it first.
#pragma once

#include <array>
#include <cstdint>

namespace zorvane {

class TypeAheadBuffer {
  public:
    // Returns false, storing nothing, when 15 keys are already waiting.
    bool store(uint8_t ch) {
        std::size_t next = (tail_ + 1) % slots_.size();
        if (next == head_) return false;
        slots_[tail_] = ch;
        tail_ = next;
        return true;
    }
    bool empty() const { return head_ == tail_; }
    // The oldest key, or 0 when none waits.
    uint8_t take() {
        if (empty()) return 0;
        uint8_t ch = slots_[head_];
        head_ = (head_ + 1) % slots_.size();
        return ch;
    }

  private:
    std::array<uint8_t, 16> slots_{};
    std::size_t head_ = 0, tail_ = 0;
};

}  // namespace zorvane
