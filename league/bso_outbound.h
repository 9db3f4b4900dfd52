// BinkleyTerm-style outbound, as binkd reads it: a flow file per
// destination lists the files to send, one path a line.
#pragma once

#include <string>

#include "league/ftn_address.h"

namespace zorvane {

// How binkd treats the flow file: normal mail goes out at the next session
// (and makes binkd call), hold mail waits until the other side calls.
enum class Flavour { Normal, Hold };

// The folder binkd reads for zone: base itself for the zone of binkd's
// domain line, "base.015" (three hex digits) for another.
std::string zoneOutbound(const std::string& base, int defaultZone, int zone);
// "00010065" (net and node in hex), or "00010065.pnt/00000005" for a point.
std::string flowStem(const FtnAddress& address);

// Adds "^file" (send, then delete) to destination's flow file. Holds the
// node's busy file (.bsy) meanwhile, as every BSO program does, so binkd
// never reads a half-written line; waits up to waitMs for a session that
// holds it. 0, or an errno value with error saying what failed.
int queueForSending(const std::string& base, int defaultZone, const FtnAddress& destination,
                    Flavour flavour, const std::string& file, std::string& error,
                    int waitMs = 10000);

}  // namespace zorvane
