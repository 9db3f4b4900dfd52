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

}  // namespace zorvane
