// readKey: the caller's keys as key codes, cursor-key escape sequences
// decoded, extended keys from the host's hook, idle time given away while
// waiting; and pushLocalKey, which types a key on the local keyboard.
#pragma once

#include <cstdint>

#include "host/host.h"
#include "terminal/idle.h"

namespace zorvane {

namespace keys {
inline constexpr int16_t kEnter = 13;
inline constexpr int16_t kEscape = 27;
inline constexpr int16_t kHome = 0x4700;
inline constexpr int16_t kUp = 0x4800;
inline constexpr int16_t kLeft = 0x4B00;
inline constexpr int16_t kRight = 0x4D00;
inline constexpr int16_t kEnd = 0x4F00;
inline constexpr int16_t kDown = 0x5000;
inline constexpr int16_t kIns = 0x5200;
inline constexpr int16_t kDel = 0x5300;
}  // namespace keys

class KeyReader {
  public:
    explicit KeyReader(Host& host) : host_(host) {}

    // Registers the extended-key hook with the host (handler kind 6).
    void installHook();
    void setIdleStrategy(IdleStrategy strategy) { idle_ = strategy; }

    int16_t readKey();
    // 1 when code is a navigation key and was stored for readKey, else 0.
    int extendedKeyHook(int16_t code);
    // 1 when the key went into the local type-ahead buffer, 0 when full.
    int pushLocalKey(uint8_t ch);

    // Polls of the ESC wait: how long a lone ESC is waited on.
    static constexpr int kEscBudget = 1000;

  private:
    static int hookEntry(void* context, int16_t code);
    int16_t pollKey();

    Host& host_;
    IdleStrategy idle_ = IdleStrategy::None;
    bool pendingFull_ = false;
    int16_t pendingCode_ = 0;
};

}  // namespace zorvane
