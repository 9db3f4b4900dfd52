// The title page every visit opens with.
#pragma once

#include "host/host.h"

namespace zorvane {

// The page, a pause, the logo, and the Enter prompt on row 21.
void showTitleSequence(Host& host);

}  // namespace zorvane
