// The writer every screen text passes through: "@Xbf" colour codes, "@CLS@"
// and the Enter wait code 0x01; plus the two Enter prompts.
#pragma once

#include "host/host.h"

namespace zorvane {

void writeColoured(Host& host, const char* text);
void promptEnter(Host& host);
// Writes 27 black blanks first, so the prompt stands in columns 28 to 52.
void promptEnterCentred(Host& host);
void clearScreen(Host& host);
// A screen that ends in an Enter prompt is left out when a key flood's
// Enter already waits for it: takes that Enter as the prompt would and
// returns true. Otherwise returns false, and the screen is drawn as ever.
bool takeEnterUnseen(Host& host);

}  // namespace zorvane
