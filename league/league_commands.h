// The two league commands a sysop's event scheduler runs: export queues
// this system's packet for the mailer, import takes what the mailer has put
// into the secure inbound.
#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <string_view>

#include "league/league_settings.h"

namespace zorvane {

struct LeagueRun {
    LeagueSettings settings;
    std::string dataDirectory;  // ends in '/'
    // One line per packet written or judged; the command's own log.
    std::function<void(std::string_view)> log;
    // The clock, seconds since 1970 (0: none). A packet's sequence number is
    // never below it, so a system that lost its ZORVANE.LEA or restored an
    // old one numbers above all it sent before; and no packet is taken
    // whose number its sender's clock cannot have reached yet.
    std::time_t now = 0;
};

// Both: 0, or 1 with error saying why nothing (more) was done. What is
// stored already is never lost to a failure.
//
// A member sends its ten best to the hub; the hub ranks its own ten best
// with the members' and sends the league's ten best to every member.
int exportLeague(const LeagueRun& run, std::string& error);
// Takes every packet in the secure inbound into ZORVANE.LEA (one atomic
// replace), then deletes the taken ones and moves the refused ones into
// the inbound's bad/ folder, with one log line each.
int importLeague(const LeagueRun& run, std::string& error);

}  // namespace zorvane
