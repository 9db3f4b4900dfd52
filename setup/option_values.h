// What the command line asks of zorvane, once parsed: the caller, the node,
// the files and the line, or a sysop command. The parser is options.h's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "files/file_names.h"

namespace zorvane::door {

// Auto: not given, the line decides; Probe: -E auto, the caller's terminal
// is asked.
enum class OutputEncoding { Auto, Probe, Cp437, Utf8 };

struct Options {
    std::string moduleDir = "./";        // always ends in '/'
    std::optional<std::string> dataDir;  // ends in '/' when given
    std::optional<std::string> logFile;
    // Where the tables live: -d, else the module directory.
    std::string dataDirectory() const { return dataDir.value_or(moduleDir); }
    // The activity log: --log, else ZORVANE.LOG in the module directory.
    std::string logPath() const { return logFile.value_or(activityLogPath(moduleDir)); }
    int node = 1;
    bool nodeGiven = false;  // -N: wins over the drop file's node
    bool nodeAuto = false;   // --node auto: the lowest node nobody holds
    int maxNodes = 1;
    std::optional<std::string> user;
    std::string alias;
    bool aliasGiven = false;
    bool ansi = true;
    bool ansiGiven = false;          // --no-ansi: wins over the drop file
    std::optional<int> minutesLeft;  // --time-left
    OutputEncoding encoding = OutputEncoding::Auto;
    std::optional<uint32_t> seed;
    int pauseScale = 100;   // percent
    int idleTimeout = 300;  // seconds; 0 = never
    std::optional<std::string> dropFile;
    std::optional<int> socketFd;
    // --connect: the port the BBS opened for this caller (ENiGMA½'s socket
    // doors); the door connects there and talks on that socket.
    std::optional<std::string> connectHost;
    int connectPort = 0;
    bool telnet = false;
    // --rlogin: a door server's line; the caller comes from the handshake.
    bool rlogin = false;
    // A sysop command instead of a visit: its name as sysop_commands' table
    // has it (empty: a visit), and its value when it takes one.
    std::string sysopCommand;
    std::string sysopValue;
    bool json = false;   // --json: a sysop command prints JSON
    std::string bbsTag;  // --bbs: --scores shows this member BBS's table
};

}  // namespace zorvane::door
