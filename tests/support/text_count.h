// How often a text holds another, counted without overlaps: how many log
// lines, notices or sequences an output carries.
#pragma once

#include <cstddef>
#include <string>

namespace zorvane::testing {

inline std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size())
        ++n;
    return n;
}

}  // namespace zorvane::testing
