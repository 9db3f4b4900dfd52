// One rule for a caller's name, whatever brought it (the drop file, the
// command line, the login name): what reaches the score table and the
// screen carries no control byte and no outer blanks, and fits its field.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "host/caller_data.h"

namespace zorvane {

// The caller record's name field, less its NUL.
inline constexpr std::size_t kCallerNameMax = sizeof(CurrentUser::realName) - 1;

// A byte a name never keeps: a terminal would act on it.
bool isNameControl(unsigned char byte);

// Tabs become blanks and control bytes go; the name loses its outer blanks
// and is cut to maxLength, with no blank left at the cut. Empty when
// nothing printable is left.
std::string cleanName(std::string_view raw, std::size_t maxLength = kCallerNameMax);

}  // namespace zorvane
