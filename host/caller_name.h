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

// 0x80-0x9F: the C1 controls of a terminal that reads 8-bit text as ISO
// 8859 or Unicode (a local terminal under LANG=C, most emulators without a
// PC font), CSI (0x9B) and OSC (0x9D) among them. A PC's letters there
// (ü é ...) are the price: a name cannot tell which terminal will show it.
bool isEightBitControl(unsigned char byte);

// A byte a name never keeps: a terminal would act on it (C0, DEL, C1).
bool isNameControl(unsigned char byte);

// Tabs become blanks and control bytes go; a name that is well-formed UTF-8
// loses its C1 characters (U+0080-U+009F) whole and keeps its others. The
// name loses its outer blanks and is cut to maxLength, with no blank and no
// part of a UTF-8 character left at the cut. Empty when nothing printable
// is left.
std::string cleanName(std::string_view raw, std::size_t maxLength = kCallerNameMax);

}  // namespace zorvane
