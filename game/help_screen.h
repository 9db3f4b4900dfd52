// The pay table screen behind the Help item.
#pragma once

#include "host/host.h"

namespace zorvane {

inline constexpr int kHelpLineCount = 22;
// The stored lines, in drawing order, each ending in "\n".
extern const char* const kHelpLines[kHelpLineCount];

// Clears the screen, writes the 22 stored lines and waits for Enter.
void showHelpScreen(Host& host);

}  // namespace zorvane
