// What this node's caller is doing, in this node's 31-byte slot of
// VOROVU.ON (shared by every node), and in the node's window title.
#pragma once

#include "host/host.h"

namespace zorvane {

// 1 when the slot was written, 0 when not.
int writeNodeActivity(Host& host, const char* text);
int isOs2Present(Host& host);
void setWindowTitle(Host& host, const char* text);

}  // namespace zorvane
