// Turning buffered bytes into the module's keys, one poll at a time.
#include "visit/input_stage.h"

#include <algorithm>

#include "visit/key_recognizer.h"

namespace zorvane::door {

void InputStage::feed(std::string_view bytes) {
    bytes_.append(bytes);
    if (buffered() > kMaxBuffered) bytes_.resize(head_ + kMaxBuffered);
}

void InputStage::drop(std::size_t count) {
    head_ += count;
    // The taken bytes go once they are half the buffer: a flood the door is
    // behind on costs each byte its own, not a move of all that wait.
    if (head_ == bytes_.size()) {
        bytes_.clear();
        head_ = 0;
    } else if (head_ >= 4096 && head_ * 2 >= bytes_.size()) {
        bytes_.erase(0, head_);
        head_ = 0;
    }
}

int InputStage::takeByte() {
    int ch = static_cast<unsigned char>(bytes_[head_]);
    drop(1);
    return ch;
}

InputStep InputStage::next(int64_t nowUs, bool moreMayCome) {
    InputStep step = take(nowUs, moreMayCome);
    if (step.kind == InputStep::Nothing) ++emptyPolls_;
    if (step.kind == InputStep::Byte || step.kind == InputStep::Key) emptyPolls_ = 0;
    return step;
}

int64_t InputStage::escapeWaitFor(int64_t roundTripUs) {
    if (roundTripUs <= 0) return kEscapeWaitMinUs;
    if (roundTripUs >= kEscapeWaitMaxUs / kEscapeRoundTrips) return kEscapeWaitMaxUs;
    return std::max(kEscapeWaitMinUs, kEscapeRoundTrips * roundTripUs);
}

int64_t InputStage::emptyPollWaitUs() const {
    // As long as the whole ESC wait would take: the rest of a cursor key
    // split after its ESC still joins up when it arrives within it.
    if (inEscapeWait() && emptyPolls_ == 0) return escapeWaitUs_;
    return emptyPolls_ >= kHogThreshold ? -1 : kPollWaitUs;
}

InputStep InputStage::take(int64_t nowUs, bool moreMayCome) {
    if (hasLocalKey()) {
        gaveEscape_ = false;
        return {InputStep::Byte, typeAhead_.take()};
    }
    if (buffered() == 0) return {};
    if (bytes_[head_] == '\x1b') {
        if (RecognizedKey key = recognizeExtendedKey(pending()); key.length > 0) {
            drop(key.length);
            prefixSinceUs_ = -1;
            gaveEscape_ = false;
            return {InputStep::Key, key.code};
        }
        // A lone ESC goes to the module at once: its own 1000-poll wait,
        // served as one ESC wait, already covers an arrow key split after
        // the ESC, and holding it too would make a plain Escape twice as
        // slow. Only a longer start (ESC O, ESC [ 3) is held for the rest.
        if (moreMayCome && !gaveEscape_ && buffered() >= 2 && isExtendedKeyPrefix(pending())) {
            if (prefixSinceUs_ < 0) prefixSinceUs_ = nowUs;
            if (int64_t held = nowUs - prefixSinceUs_; held < escapeWaitUs_)
                return {InputStep::Held, static_cast<int>(escapeWaitUs_ - held)};
        }
        prefixSinceUs_ = -1;
    }
    int ch = takeByte();
    gaveEscape_ = ch == 0x1B;
    return {InputStep::Byte, ch};
}

std::optional<int> InputStage::nextPlainByte() {
    if (hasLocalKey()) return typeAhead_.take();
    while (buffered() > 0) {
        if (RecognizedKey key = recognizeExtendedKey(pending()); key.length > 0) {
            drop(key.length);
            continue;
        }
        return takeByte();
    }
    return std::nullopt;
}

}  // namespace zorvane::door
