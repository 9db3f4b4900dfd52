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

// A busy file older than this is a dead program's: binkd touches the busy
// file of a live session, and removes older ones itself with kill-old-bsy,
// which Debian's binkd.cfg sets to 12h.
inline constexpr int kStaleBusySeconds = 12 * 60 * 60;

// Adds "^file" (send, then delete) to destination's flow file. Holds the
// node's busy file (.bsy) meanwhile, as every BSO program does, so binkd
// never reads a half-written line; waits up to waitMs for a session that
// holds it, and removes a stale one as binkd would, saying so in note.
// 0, or an errno value with error saying what failed.
int queueForSending(const std::string& base, int defaultZone, const FtnAddress& destination,
                    Flavour flavour, const std::string& file, std::string& error, std::string& note,
                    int waitMs = 10000);

}  // namespace zorvane
