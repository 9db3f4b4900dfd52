// How long a test waits for the real program before it calls it stuck.
#pragma once

#include <chrono>

namespace zorvane::testing {

// Every wait ends the moment what it waits for comes, so a long one costs a
// passing run nothing. It only has to outlast a sanitizer build on two busy
// cores, and stay far below ctest's own timeout: a door that hangs, or waits
// as long as another holds a lock, still fails.
inline constexpr std::chrono::seconds kPatience{30};

}  // namespace zorvane::testing
