// Fuzzes the extended-key recogniser: a match never runs past the buffer,
// and a whole sequence is never also reported as a prefix still waiting.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "visit/key_recognizer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const std::string_view buffered(reinterpret_cast<const char*>(bytes), size);
    const zorvane::door::RecognizedKey key = zorvane::door::recognizeExtendedKey(buffered);
    if (key.length > buffered.size()) __builtin_trap();
    if ((key.length == 0) != (key.code == 0)) __builtin_trap();
    if (key.length > 0 && zorvane::door::isExtendedKeyPrefix(buffered)) __builtin_trap();
    if (zorvane::door::isExtendedKeyPrefix(buffered) && buffered[0] != '\x1b') __builtin_trap();
    return 0;
}
