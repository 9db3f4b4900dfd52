// DOOR32.SYS as a BBS writes it for the tests that hand the door a drop
// file: eleven lines, each ending in CR LF.
#pragma once

#include <string>

namespace zorvane::testing {

// commType 0 local, 1 serial, 2 telnet; handle the socket (-1: none);
// minutes left; emulation 0 ASCII, 1 ANSI; node; then the BBS's own lines.
inline std::string door32(int commType, int handle, const std::string& real,
                          const std::string& alias, const std::string& minutes, int emulation,
                          int node, const std::string& baud = "38400",
                          const std::string& bbs = "Some BBS 3.1",
                          const std::string& userRecord = "17") {
    return std::to_string(commType) + "\r\n" + std::to_string(handle) + "\r\n" + baud + "\r\n" +
           bbs + "\r\n" + userRecord + "\r\n" + real + "\r\n" + alias + "\r\n20\r\n" + minutes +
           "\r\n" + std::to_string(emulation) + "\r\n" + std::to_string(node) + "\r\n";
}

}  // namespace zorvane::testing
