// The SAUCE record that ANSI editors and viewers read at the end of an art
// file: a ^Z (where DOS TYPE and BBS displays stop), then 128 bytes of
// title, author, date, size and screen width.
#pragma once

#include <string>
#include <string_view>

namespace zorvane::door {

inline constexpr std::size_t kSauceSize = 128;

struct SauceFields {
    std::string_view title;    // CP437, cut to 35
    std::string_view author;   // cut to 20
    std::string_view date;     // CCYYMMDD
    std::size_t fileSize = 0;  // the bytes before the ^Z
    int columns = 80;
    int lines = 0;
};

// The ^Z and the record: an ANSi file (DataType 1, FileType 1) drawn in the
// IBM VGA font, without a comment block.
std::string sauceTrailer(const SauceFields& fields);

}  // namespace zorvane::door
