// A door host on a scripted line and a virtual clock, for the tests of the
// visit: set the settings, make it, drive it; the log lines it writes are
// kept.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/scripted_connection.h"
#include "visit/door_host.h"

namespace zorvane::testing {

struct DoorHostRig {
    VirtualClock clock;
    ScriptedConnection line{clock};
    door::DoorSettings settings;
    std::vector<std::string> log;
    std::unique_ptr<door::DoorHost> host;

    door::DoorHost& make() {
        host = std::make_unique<door::DoorHost>(line, clock, settings);
        host->logSink = [this](std::string_view l) { log.emplace_back(l); };
        return *host;
    }
    // What the game gets from the polls, until a poll finds nothing.
    std::string keys() {
        std::string got;
        while (int ch = host->hostPollKey()) got += static_cast<char>(ch);
        return got;
    }
};

}  // namespace zorvane::testing
