// The door's one decoder of the terminal's key sequences: the navigation
// keys a terminal sends (ANSI, SS3 and VT220 forms) become the extended-key
// codes the door host hands the module through its key hook. The module's
// own decoder then sees only bytes the door did not recognise: a sequence
// outside the table, or the rest of one whose ESC had already gone to it
// alone (a lone ESC is never held back).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zorvane::door {

struct RecognizedKey {
    std::size_t length = 0;  // 0: nothing recognised
    int16_t code = 0;
};

// When buffered begins with a whole sequence of the table (ESC [ A/B/C/D/H/K/
// R/S, ESC O A/B/C/D/H/F, ESC [ F, ESC [ 1~ to 4~), its length and
// navigation code.
RecognizedKey recognizeExtendedKey(std::string_view buffered);

// True when buffered is a proper, non-empty prefix of one of those sequences:
// the rest may still be on its way, so the caller may wait briefly.
bool isExtendedKeyPrefix(std::string_view buffered);

}  // namespace zorvane::door
