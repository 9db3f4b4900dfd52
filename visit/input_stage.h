// The door host's input stage: what the caller typed, on its way to the
// module. Local keys from the type-ahead buffer come first, then the line's
// bytes, with the terminal's navigation sequences turned into key codes.
// It also keeps the input policy: how long a poll that finds nothing waits,
// by what the module is doing (its ESC wait, spinning on polls). It is
// handed the time instead of reading a clock, so a sequence split across
// reads is tested without one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/keys.h"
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
    // Waits up to this long for a byte when a poll finds nothing and the
    // module is neither in its ESC wait nor taken to be spinning.
    static constexpr int64_t kPollWaitUs = 60;
    // Empty polls in a row (with no idle call between) after which the
    // module is taken to be spinning; each further empty poll waits for
    // the line.
    static constexpr long kHogThreshold = 2000;

    // Bytes read from the line.
    void feed(std::string_view bytes);
    // BIOS store keystroke: false when the type-ahead buffer is full.
    bool storeLocalKey(uint8_t ch) { return typeAhead_.store(ch); }

    bool hasLocalKey() const { return !typeAhead_.empty(); }
    // Line bytes not yet handed out.
    std::size_t buffered() const { return bytes_.size() - head_; }
    bool anyWaiting() const { return hasLocalKey() || buffered() > 0; }
    // A key waits that a poll (keys null) or a wait for one of keys would
    // take without waiting for the line.
    bool waitingFrom(const char* keys) const {
        return keys == nullptr ? anyWaiting() : pending().find_first_of(keys) != std::string::npos;
    }

    // The next key for a poll at nowUs. moreMayCome: the line is still up,
    // so the start of a sequence may be held for the rest. Counts the polls
    // that find nothing.
    InputStep next(int64_t nowUs, bool moreMayCome);
    // A poll should read the line before next(): no local key waits, and
    // the module is not in the part of its ESC wait that finds nothing.
    bool pollReadsLine() const { return !hasLocalKey() && !escapeWaitServed(); }
    // How long a poll that found nothing on the line waits for it
    // (negative: until something comes).
    int64_t emptyPollWaitUs() const;
    // The next byte for an Enter prompt: sequences are dropped whole.
    std::optional<int> nextPlainByte();
    // The module gave time away: it is not in its ESC wait.
    void noteIdleCall() { gaveEscape_ = false; }

    // --- the module's ESC wait ---------------------------------------------
    // After a lone ESC the module polls kEscapePolls times for the rest of a
    // cursor key. Its first empty poll waits once for the whole ESC wait, so
    // the rest of a key split after its ESC still joins up; the rest of its
    // polls find nothing at once, without asking the line. The start of a
    // longer sequence (ESC O, ESC [ 3) is held back from the module as long.
    //
    // The wait fits the line: about 100 ms, as the module's own polls took
    // on the machines it was made for, or kEscapeRoundTrips times the round
    // trip the terminal probe measured where that is longer (a client sends
    // the rest of a key one round trip after its ESC when it waits for the
    // ESC's acknowledgement), but never more than kEscapeWaitMaxUs, so a
    // lone Escape still leaves soon on the slowest line.
    static constexpr int64_t kEscapeWaitMinUs = 100'000;
    static constexpr int64_t kEscapeRoundTrips = 3;
    static constexpr int64_t kEscapeWaitMaxUs = 1'000'000;
    // The ESC wait for a line whose round trip is roundTripUs (negative:
    // not measured).
    static int64_t escapeWaitFor(int64_t roundTripUs);
    // The line's round trip is now known.
    void fitEscapeWait(int64_t roundTripUs) { escapeWaitUs_ = escapeWaitFor(roundTripUs); }
    int64_t escapeWaitUs() const { return escapeWaitUs_; }
    // The last key handed out was a lone ESC: the module is polling for
    // the rest of a cursor key.
    bool inEscapeWait() const { return gaveEscape_; }
    // The module's ESC wait is on and its first empty poll waited for the
    // whole of it.
    bool escapeWaitServed() const {
        return inEscapeWait() && emptyPolls_ > 0 && emptyPolls_ < keys::kEscapePolls;
    }

  private:
    InputStep take(int64_t nowUs, bool moreMayCome);
    int takeByte();
    std::string_view pending() const { return std::string_view(bytes_).substr(head_); }
    void drop(std::size_t count);

    TypeAheadBuffer typeAhead_;
    // Unread bytes start at head_: taking one moves head_, not the rest.
    std::string bytes_;
    std::size_t head_ = 0;
    int64_t prefixSinceUs_ = -1;
    int64_t escapeWaitUs_ = kEscapeWaitMinUs;
    // The last key handed out was ESC: the module is in its ESC wait and
    // must get the next byte as it comes, not held back.
    bool gaveEscape_ = false;
    // Polls in a row that found nothing.
    long emptyPolls_ = 0;
};

}  // namespace zorvane::door
