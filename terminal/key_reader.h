// readKey: the caller's keys as key codes, cursor-key escape sequences
// decoded, extended keys from the host's hook, idle time given away while
// waiting; and pushLocalKey, which types a key on the local keyboard.
#pragma once

#include <cstdint>

#include "host/host.h"
#include "host/keys.h"
#include "terminal/idle.h"

namespace zorvane {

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
    static constexpr int kEscBudget = keys::kEscapePolls;

  private:
    static int hookEntry(void* context, int16_t code);
    int16_t pollKey();

    Host& host_;
    IdleStrategy idle_ = IdleStrategy::None;
    bool pendingFull_ = false;
    int16_t pendingCode_ = 0;
};

}  // namespace zorvane
