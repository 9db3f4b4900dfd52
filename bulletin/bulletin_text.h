// A name from the tables (CP437 bytes that a damaged or foreign file may
// fill with anything) as each bulletin shows it: the characters a CP437
// caller sees, with no byte that a terminal, a browser or a JSON reader
// would act on.
#pragma once

#include <string>
#include <string_view>

namespace zorvane::door {

// 7-bit text, one character for each: accented letters without their
// accents, line and block drawing as - | + #, control bytes (C0, DEL and
// 0x80-0x9F, as the High Scores screen has them) and anything else as '?'.
std::string asciiText(std::string_view cp437);

// UTF-8: each CP437 character as its Unicode character, control bytes as
// '?', as the High Scores screen shows them.
std::string unicodeText(std::string_view cp437);

// For HTML text and attribute values: & < > " ' as references.
std::string htmlEscaped(std::string_view utf8);

// A JSON string with its quotes; < > & escaped as well, so the text can
// sit inside an HTML script element.
std::string jsonQuoted(std::string_view utf8);

}  // namespace zorvane::door
