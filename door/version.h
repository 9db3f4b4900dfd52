#pragma once

namespace zorvane::door {

const char* versionText();

}  // namespace zorvane::door
