// Asks the caller's terminal what it is, with cursor-position reports
// (ESC [ 6 n): how far one UTF-8 letter moves the cursor tells UTF-8 from
// a single-byte (CP437) terminal, and the far corner gives the size. The
// probe only decides; it is handed the caller's bytes and the time, takes
// the replies out of them, and passes every other byte on as a key.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "line/terminal_size.h"

namespace zorvane::door {

enum class ProbeVerdict {
    Pending,     // the reply may still come within the answer limit
    Utf8,        // the letter took one cell
    SingleByte,  // it took a cell per byte: CP437, or another 8-bit set
    Unclear,     // a reply, but the cursor did not move as either would
    NoAnswer,    // nothing within the answer limit
};

const char* verdictName(ProbeVerdict verdict);

class TerminalProbe {
  public:
    // How long the character-set reply is waited for (real terminals on
    // this machine answer within a few milliseconds; a BBS caller's line
    // adds its round trip).
    static constexpr int64_t kAnswerLimitUs = 300'000;
    // Replies are still taken out of the input this long after the probe
    // went out, so a slow one never reaches the game as keys.
    static constexpr int64_t kLateLimitUs = 10'000'000;
    // The start of a possible reply (ESC, ESC [ 1 ;...) is held back this
    // long for its rest before it is given on as the keys it then was.
    static constexpr int64_t kHoldUs = 50'000;

    // What goes to the caller: the UTF-8 test at row 1 when askCharset,
    // the far corner when askSize, then row 1 cleared and the cursor home.
    static std::string request(bool askCharset, bool askSize);

    TerminalProbe(bool askCharset, bool askSize, int64_t sentAtUs);

    // The caller's bytes, read at nowUs: replies are taken out, everything
    // else is appended to keys in the order it came.
    void feed(std::string_view bytes, int64_t nowUs, std::string& keys);
    // The clock moved: held bytes that waited too long go to keys, and the
    // limits may pass.
    void tick(int64_t nowUs, std::string& keys);

    ProbeVerdict verdict() const { return verdict_; }
    // The size reply, when one came.
    std::optional<TerminalSize> size() const { return size_; }
    // When tick next has something to do; INT64_MAX: never.
    int64_t nextDeadlineUs() const;
    // Nothing is outstanding or held: the probe can leave the input path.
    bool done() const { return outstanding_ == 0 && held_.empty(); }
    // The character-set reply came after the answer limit.
    bool answeredLate() const { return late_; }
    // How long the character-set reply took; -1 when none came.
    int64_t answerUs() const { return answerUs_; }
    // How long the first reply of any kind took: the line's round trip, as
    // near as the door can tell it; -1 when none came.
    int64_t roundTripUs() const { return roundTripUs_; }

  private:
    void take(char ch, int64_t nowUs, std::string& keys);
    void release(std::string& keys);
    void reply(int row, int column, int64_t nowUs);

    bool askCharset_;
    int outstanding_;  // replies still to come
    int64_t sentAtUs_;
    ProbeVerdict verdict_;
    std::optional<TerminalSize> size_;
    bool late_ = false;
    int64_t answerUs_ = -1;
    int64_t roundTripUs_ = -1;

    // The reply being read: ESC [ row ; column R.
    enum class Stage : uint8_t { None, Esc, Csi, Row, Column };
    Stage stage_ = Stage::None;
    std::string held_;
    int64_t heldSinceUs_ = 0;
    int row_ = 0, column_ = 0;
};

}  // namespace zorvane::door
