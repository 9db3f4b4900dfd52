// The pay table screen behind the Help item.
#pragma once

#include "host/host.h"

namespace zorvane {

// Clears the screen, writes the 22 stored lines and waits for Enter.
void showHelpScreen(Host& host);

}  // namespace zorvane
