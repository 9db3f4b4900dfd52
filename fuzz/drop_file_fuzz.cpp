// Fuzzes the drop-file parsers: any text is read or refused with a reason,
// and a name never outgrows its field or carries a control byte.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/caller_name.h"
#include "setup/drop_file.h"

namespace {

void checkName(const std::string& name) {
    if (name.empty() || name.size() > zorvane::kCallerNameMax) __builtin_trap();
    for (char ch : name) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte < 0x20 || byte == 0x7F) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const std::string_view content(reinterpret_cast<const char*>(bytes), size);
    for (auto parse : {zorvane::door::parseDoor32Sys, zorvane::door::parseDoorSys,
                       zorvane::door::parseDorinfo}) {
        std::string error;
        const auto drop = parse(content, error);
        if (!drop) {
            if (error.empty()) __builtin_trap();
            continue;
        }
        checkName(drop->realName);
        checkName(drop->alias);
        if (drop->minutesLeft && *drop->minutesLeft < 0) __builtin_trap();
    }
    return 0;
}
