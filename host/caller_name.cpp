// Cleaning a caller's name.
#include "host/caller_name.h"

namespace zorvane {

namespace {

std::string_view trimBlanks(std::string_view s) {
    const std::size_t first = s.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

}  // namespace

bool isNameControl(unsigned char byte) {
    return byte < 0x20 || byte == 0x7F;
}

std::string cleanName(std::string_view raw, std::size_t maxLength) {
    std::string name;
    for (char ch : raw) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte == '\t')
            name += ' ';
        else if (!isNameControl(byte))
            name += ch;
    }
    std::string_view kept = trimBlanks(name);
    return std::string(trimBlanks(kept.substr(0, maxLength)));
}

}  // namespace zorvane
