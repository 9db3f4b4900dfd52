// How a visit ends when the door, not the game, ends it, and every text
// that says so: the caller's last line and the activity log's.
#pragma once

#include <string>

namespace zorvane::door {

enum class EndReason { None, Inactivity, TimeUp, CarrierLost, Signal };

// The line on the bottom row as the visit ends; empty where nobody could
// read it (a hang-up, a signal).
std::string endNotice(EndReason reason, int idleSeconds);

// The activity log's line for the end; signal is the signal's number.
std::string endLogLine(EndReason reason, int idleSeconds, int signal);

// The line on the bottom row a minute before the caller's time is up.
inline constexpr const char* kTimeWarning = "One minute of your time online is left.";

}  // namespace zorvane::door
