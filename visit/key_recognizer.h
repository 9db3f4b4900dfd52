// Navigation keys that terminals send as sequences the module's own
// decoder does not know: the door host turns them into extended-key codes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zorvane::door {

struct RecognizedKey {
    std::size_t length = 0;  // 0: nothing recognised
    int16_t code = 0;
};

// When buffered begins with a whole sequence of the table (ESC O A/B/C/D/H/F,
// ESC [ F, ESC [ 1~ to 4~), its length and navigation code. ESC [ A and the
// other letters the module decodes itself are left alone.
RecognizedKey recognizeExtendedKey(std::string_view buffered);

// True when buffered is a proper, non-empty prefix of one of those sequences:
// the rest may still be on its way, so the caller may wait briefly.
bool isExtendedKeyPrefix(std::string_view buffered);

}  // namespace zorvane::door
