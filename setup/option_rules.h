// The table of zorvane's options: each option's names, whether it takes a
// value, and how that value lands in Options once checked.
#pragma once

#include <string>
#include <string_view>

#include "setup/option_values.h"

namespace zorvane::door {

using Setter = bool (*)(Options&, std::string_view value, std::string& error);

struct OptionRule {
    const char* longName;
    char shortName;  // 0: none
    bool takesValue;
    Setter set;
};

// nullptr when no option has this name.
const OptionRule* findLongOption(std::string_view name);
const OptionRule* findShortOption(char c);

}  // namespace zorvane::door
