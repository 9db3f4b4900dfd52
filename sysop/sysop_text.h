// How the sysop commands print text from the shared files (names the BBS
// wrote in CP437, perhaps hostile): UTF-8 for the sysop's terminal, with no
// byte that a terminal would act on.
#pragma once

#include <string>
#include <string_view>

namespace zorvane::door {

// CP437 bytes as UTF-8; control bytes and DEL as '?'. Padded with blanks to
// width characters when it is shorter.
std::string shownText(std::string_view cp437, std::size_t width = 0);

// A JSON string, quotes included: CP437 bytes as their Unicode characters,
// control bytes escaped.
std::string jsonString(std::string_view cp437);

}  // namespace zorvane::door
