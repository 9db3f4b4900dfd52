// The key-sequence table and its matcher. Stateless: the door host keeps the
// bytes buffered and asks again when more arrive, so a split read is safe.
#include "visit/key_recognizer.h"

#include "host/keys.h"

namespace zorvane::door {

namespace {

struct Sequence {
    std::string_view bytes;
    int16_t code;
};

// Every key sequence the door knows, in one table: the door hands the
// game these keys as codes, and the game's own decoder sees only what is
// not here (or what began before its ESC was handed out).
constexpr Sequence kSequences[] = {
    // ANSI cursor keys: BBS terminals, and xterm-likes in normal mode.
    {"\x1b[A", keys::kUp},
    {"\x1b[B", keys::kDown},
    {"\x1b[C", keys::kRight},
    {"\x1b[D", keys::kLeft},
    {"\x1b[H", keys::kHome},
    {"\x1b[K", keys::kEnd},
    // Ins and Del as the ANSI-BBS terminals send them.
    {"\x1b[R", keys::kIns},
    {"\x1b[S", keys::kDel},
    // SS3 forms: xterm, VTE and PuTTY in application-cursor/keypad mode.
    {"\x1bOA", keys::kUp},
    {"\x1bOB", keys::kDown},
    {"\x1bOC", keys::kRight},
    {"\x1bOD", keys::kLeft},
    {"\x1bOH", keys::kHome},
    {"\x1bOF", keys::kEnd},
    // End as xterm-likes send it in normal mode.
    {"\x1b[F", keys::kEnd},
    // VT220 editing keypad: PuTTY, rxvt, the Linux console, tmux.
    {"\x1b[1~", keys::kHome},
    {"\x1b[2~", keys::kIns},
    {"\x1b[3~", keys::kDel},
    {"\x1b[4~", keys::kEnd},
};

}  // namespace

RecognizedKey recognizeExtendedKey(std::string_view buffered) {
    for (const auto& s : kSequences) {
        if (buffered.starts_with(s.bytes)) return {s.bytes.size(), s.code};
    }
    return {};
}

bool isExtendedKeyPrefix(std::string_view buffered) {
    if (buffered.empty()) return false;
    for (const auto& s : kSequences) {
        if (buffered.size() < s.bytes.size() && s.bytes.starts_with(buffered)) return true;
    }
    return false;
}

}  // namespace zorvane::door
