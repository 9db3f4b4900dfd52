// The cursor-position probe. The letter is U+00E4 (C3 A4): one cell on a
// UTF-8 terminal, even one that draws East Asian ambiguous letters wide;
// two printable cells on a CP437 or Latin-1 terminal, as both of its bytes
// lie above the C1 controls (0x80-0x9F) that an 8-bit terminal would act on.
#include "line/terminal_probe.h"

#include <algorithm>
#include <limits>

namespace zorvane::door {

namespace {

constexpr std::string_view kCharsetTest = "\x1b[H\xC3\xA4\x1b[6n";
constexpr std::string_view kSizeTest = "\x1b[999;999H\x1b[6n";
constexpr std::string_view kClearUp = "\x1b[H\x1b[K";
// A row or column past this is no reply we asked for.
constexpr int kMaxCoordinate = 9999;

}  // namespace

const char* verdictName(ProbeVerdict verdict) {
    switch (verdict) {
        case ProbeVerdict::Pending:
            return "pending";
        case ProbeVerdict::Utf8:
            return "utf8";
        case ProbeVerdict::SingleByte:
            return "single-byte";
        case ProbeVerdict::Unclear:
            return "unclear";
        case ProbeVerdict::NoAnswer:
            return "no answer";
    }
    return "?";
}

std::string TerminalProbe::request(bool askCharset, bool askSize) {
    std::string out;
    if (askCharset) out += kCharsetTest;
    if (askSize) out += kSizeTest;
    if (askCharset || askSize) out += kClearUp;
    return out;
}

TerminalProbe::TerminalProbe(bool askCharset, bool askSize, int64_t sentAtUs)
    : askCharset_(askCharset),
      outstanding_((askCharset ? 1 : 0) + (askSize ? 1 : 0)),
      sentAtUs_(sentAtUs),
      verdict_(askCharset ? ProbeVerdict::Pending : ProbeVerdict::NoAnswer) {}

void TerminalProbe::feed(std::string_view bytes, int64_t nowUs, std::string& keys) {
    for (char ch : bytes) take(ch, nowUs, keys);
    tick(nowUs, keys);
}

void TerminalProbe::tick(int64_t nowUs, std::string& keys) {
    if (!held_.empty() && nowUs - heldSinceUs_ >= kHoldUs) release(keys);
    if (verdict_ == ProbeVerdict::Pending && nowUs - sentAtUs_ >= kAnswerLimitUs)
        verdict_ = ProbeVerdict::NoAnswer;
    if (outstanding_ > 0 && nowUs - sentAtUs_ >= kLateLimitUs && held_.empty()) outstanding_ = 0;
}

int64_t TerminalProbe::nextDeadlineUs() const {
    int64_t next = std::numeric_limits<int64_t>::max();
    if (!held_.empty()) next = heldSinceUs_ + kHoldUs;
    if (verdict_ == ProbeVerdict::Pending) next = std::min(next, sentAtUs_ + kAnswerLimitUs);
    if (outstanding_ > 0) next = std::min(next, sentAtUs_ + kLateLimitUs);
    return next;
}

void TerminalProbe::take(char ch, int64_t nowUs, std::string& keys) {
    if (outstanding_ == 0) {
        keys += ch;
        return;
    }
    const bool digit = ch >= '0' && ch <= '9';
    auto grow = [&](int& value) {
        value = std::min(value * 10 + (ch - '0'), kMaxCoordinate + 1);
        held_ += ch;
    };
    switch (stage_) {
        case Stage::None:
            if (ch != '\x1b') {
                keys += ch;
                return;
            }
            stage_ = Stage::Esc;
            held_ = ch;
            heldSinceUs_ = nowUs;
            row_ = column_ = 0;
            return;
        case Stage::Esc:
            if (ch == '[') {
                stage_ = Stage::Csi;
                held_ += ch;
                return;
            }
            break;
        case Stage::Csi:
            if (digit) {
                stage_ = Stage::Row;
                grow(row_);
                return;
            }
            break;
        case Stage::Row:
            if (digit) {
                grow(row_);
                return;
            }
            if (ch == ';') {
                stage_ = Stage::Column;
                held_ += ch;
                return;
            }
            break;
        case Stage::Column:
            if (digit) {
                grow(column_);
                return;
            }
            if (ch == 'R' && held_.back() != ';') {
                held_.clear();
                stage_ = Stage::None;
                reply(row_, column_, nowUs);
                return;
            }
            break;
    }
    // Not a reply after all: what was held is the caller's, and this byte
    // may start the next one.
    release(keys);
    take(ch, nowUs, keys);
}

void TerminalProbe::release(std::string& keys) {
    keys += held_;
    held_.clear();
    stage_ = Stage::None;
}

void TerminalProbe::reply(int row, int column, int64_t nowUs) {
    // Terminals answer in the order they were asked: the character set first.
    const bool charsetReply = askCharset_ && answerUs_ < 0;
    --outstanding_;
    if (roundTripUs_ < 0) roundTripUs_ = nowUs - sentAtUs_;
    if (!charsetReply) {
        if (row >= 1 && column >= 1 && row <= kMaxCoordinate && column <= kMaxCoordinate)
            size_ = TerminalSize{column, row};
        return;
    }
    answerUs_ = nowUs - sentAtUs_;
    if (verdict_ != ProbeVerdict::Pending) {
        late_ = true;  // decided already; only the log hears of it
        return;
    }
    // The letter went out at row 1, column 1.
    if (row == 1 && column == 2)
        verdict_ = ProbeVerdict::Utf8;
    else if (row == 1 && column >= 3)
        verdict_ = ProbeVerdict::SingleByte;
    else
        verdict_ = ProbeVerdict::Unclear;
}

}  // namespace zorvane::door
