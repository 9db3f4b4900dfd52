// The version every banner and log line names.
#pragma once

namespace zorvane {

inline constexpr const char* kVersion = "1.1";

}  // namespace zorvane
