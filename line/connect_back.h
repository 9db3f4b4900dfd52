// ENiGMA½'s socket doors: the BBS opens a port for this caller, passes it
// on the door's command line, and the door connects to it and talks there.
#pragma once

#include <string>

namespace zorvane::door {

// A TCP connection to host:port (a name or an address; IPv6 without
// brackets), made within timeoutMs. The descriptor, or -1 with a one-line
// message in error.
int connectBack(const std::string& host, int port, int timeoutMs, std::string& error);

}  // namespace zorvane::door
