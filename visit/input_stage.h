// The door host's input stage: what the caller typed, on its way to the
// module. Local keys from the type-ahead buffer come first, then the line's
// bytes, with the terminal's navigation sequences turned into key codes.
// It is handed the time instead of reading a clock, so a sequence split
// across reads is tested without one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/type_ahead.h"

namespace zorvane::door {

// What the next poll hands the module.
struct InputStep {
    enum Kind {
        Nothing,  // no key waits
        Byte,     // value is a byte for the module
        Key,      // value is an extended-key code for the module's hook
        Held,     // the start of a sequence waits value microseconds at most for its rest
    } kind = Nothing;
    int value = 0;
};

class InputStage {
  public:
    // Bytes kept unread at most; a flood beyond it is dropped.
    static constexpr std::size_t kMaxBuffered = 64 * 1024;
    // How long the start of a sequence (ESC O, ESC [ 3) is held back from
    // the module while the rest may still be on its way.
    static constexpr int64_t kPrefixHoldUs = 100'000;

    // Bytes read from the line.
    void feed(std::string_view bytes);
    // BIOS store keystroke: false when the type-ahead buffer is full.
    bool storeLocalKey(uint8_t ch) { return typeAhead_.store(ch); }

    bool hasLocalKey() const { return !typeAhead_.empty(); }
    // Line bytes not yet handed out.
    std::size_t buffered() const { return bytes_.size(); }
    bool anyWaiting() const { return hasLocalKey() || !bytes_.empty(); }

    // The next key for a poll at nowUs. moreMayCome: the line is still up,
    // so the start of a sequence may be held for the rest.
    InputStep next(int64_t nowUs, bool moreMayCome);
    // The next byte for an Enter prompt: sequences are dropped whole.
    std::optional<int> nextPlainByte();
    // The module gave time away: it is not in its ESC wait.
    void noteIdleCall() { gaveEscape_ = false; }
    // The last key handed out was a lone ESC: the module is polling for
    // the rest of a cursor key.
    bool inEscapeWait() const { return gaveEscape_; }

  private:
    int takeByte();

    TypeAheadBuffer typeAhead_;
    std::string bytes_;
    int64_t prefixSinceUs_ = -1;
    // The last key handed out was ESC: the module is in its ESC wait and
    // must get the next byte as it comes, not held back.
    bool gaveEscape_ = false;
};

}  // namespace zorvane::door
