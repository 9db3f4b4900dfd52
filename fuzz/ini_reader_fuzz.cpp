// libFuzzer target for the INI reader: any file content and any key name
// must give no value or a value trimmed of blanks that holds no line end.
// The first byte of the input splits it into a key and a file.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "files/ini_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::size_t keyLength = data[0] % 16;
    if (keyLength > size - 1) keyLength = size - 1;
    std::string_view key(reinterpret_cast<const char*>(data + 1), keyLength);
    std::string_view content(reinterpret_cast<const char*>(data + 1 + keyLength),
                             size - 1 - keyLength);
    auto value = zorvane::findIniValue(content, key);
    if (!value) return 0;
    if (value->find_first_of("\r\n") != std::string::npos) std::abort();
    if (!value->empty() && (value->front() == ' ' || value->back() == ' ')) std::abort();
    return 0;
}
