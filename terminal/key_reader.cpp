// Keys as key codes: the ESC "[" letter decoder, the one-key slot the host's
// extended-key hook fills, and keys typed into the local type-ahead buffer.
#include "terminal/key_reader.h"

namespace zorvane {

namespace {

// Navigation keys by the letter that follows ESC "[".
int16_t navigationFromLetter(int16_t k) {
    switch (k) {
        case 'H':
            return keys::kHome;
        case 'A':
            return keys::kUp;
        case 'D':
            return keys::kLeft;
        case 'C':
            return keys::kRight;
        case 'K':
            return keys::kEnd;
        case 'B':
            return keys::kDown;
        case 'R':
            return keys::kIns;
        case 'S':
            return keys::kDel;
        default:
            return 0;
    }
}

bool isNavigation(int16_t code) {
    switch (code) {
        case keys::kHome:
        case keys::kUp:
        case keys::kLeft:
        case keys::kRight:
        case keys::kEnd:
        case keys::kDown:
        case keys::kIns:
        case keys::kDel:
            return true;
        default:
            return false;
    }
}

}  // namespace

void KeyReader::installHook() {
    host_.hostInstallHandler(kKeyHandlerKind, &hookEntry, this);
}

int KeyReader::hookEntry(void* context, int16_t code) {
    return static_cast<KeyReader*>(context)->extendedKeyHook(code);
}

int KeyReader::extendedKeyHook(int16_t code) {
    if (!isNavigation(code)) return 0;
    pendingFull_ = true;
    pendingCode_ = code;
    return 1;
}

int16_t KeyReader::pollKey() {
    // A character is taken as a signed byte: 0x80 to 0xFF become negative.
    return static_cast<int8_t>(static_cast<uint8_t>(host_.hostPollKey()));
}

int16_t KeyReader::readKey() {
    enum class State { Start, EscSeen, BracketSeen } state = State::Start;
    for (;;) {
        int16_t k = 0;
        while (k == 0) {
            runIdleStrategy(host_, idle_);
            k = pollKey();
            if (k != 0) break;
            if (pendingFull_) {
                // An extended key wins over a half-read escape sequence.
                pendingFull_ = false;
                return pendingCode_;
            }
        }
        if (state == State::Start) {
            if (k != keys::kEscape) return k;
            int16_t next = 0;
            for (int i = 0; i < kEscBudget && next == 0; ++i) next = pollKey();
            if (next == 0) return keys::kEscape;
            k = next;
            state = State::EscSeen;
        }
        if (state == State::EscSeen) {
            if (k != '[') return k;
            state = State::BracketSeen;
            continue;
        }
        int16_t code = navigationFromLetter(k);
        return code != 0 ? code : k;
    }
}

int KeyReader::pushLocalKey(uint8_t ch) {
    Registers regs;
    regs.ax = 0x0500;
    regs.cx = ch;  // CH = 0: no scan code
    host_.hostInterrupt(0x16, regs);
    return (regs.ax & 0xFF) == 1 ? 0 : 1;
}

}  // namespace zorvane
