// Who is calling, on which node and line: the drop file's values with the
// command line's on top. door_settings turns them into what the door host
// needs.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "setup/drop_file.h"
#include "setup/option_values.h"
#include "visit/door_host.h"

namespace zorvane::door {

struct CallerSetup {
    std::string realName;
    std::string alias;
    bool ansi = true;
    int node = 1;  // the node asked for; --node auto takes another
    // What the BBS says is left of the caller's time; none: no limit.
    std::optional<int> minutesLeft;
    // The descriptor to talk on instead of standard input and output.
    std::optional<int> socketFd;
    // Where the BBS's word and what the door found disagree, what the door
    // took instead: one line each for the log.
    std::vector<std::string> notes;
};

// True when fd is an open descriptor of a socket.
bool isOpenSocket(int fd);

// The name of the account the door runs as; asked only when neither the
// command line nor a drop file names the caller, since it costs a look-up
// in the user database.
using LoginName = std::function<std::string()>;

// Merges the drop file (none when drop is null) and the options; an option
// given wins over the drop file's value. Names lose control bytes and are
// cut to 35 characters. A --socket or DOOR32.SYS handle (with comm type
// telnet) is talked on only when it is an open socket; otherwise standard
// input and output are, and a note says why (none for -S -1, the way to
// say standard input and output).
CallerSetup mergeCaller(const Options& options, const DropFile* drop, const LoginName& loginName);

// The visit's first log line, after the product: "visit begins: Ann Example"
// and, when the BBS gave an alias that differs, " (alias ann)".
std::string callerLogText(const DoorSettings& settings);

// Reads options.dropFile, if any, then merges. False, with a one-line
// message, when the drop file cannot be read or is none. With --connect, the
// socket is the connection made to the BBS (false when none can be made).
bool setUpCaller(const Options& options, const LoginName& loginName, CallerSetup& out,
                 std::string& error);

}  // namespace zorvane::door
