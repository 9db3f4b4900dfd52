// The door server's service runs in the same sandbox as the telnet one: a
// hardening added to one unit and not the other fails here.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace zorvane {
namespace {

// The [Service] lines of a unit but its command, without comments.
std::vector<std::string> sandboxOf(const std::string& unit) {
    std::ifstream in(std::string(ZORVANE_SOURCE_DIR) + "/dist/systemd/" + unit);
    std::vector<std::string> lines;
    bool service = false;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with('[')) service = line == "[Service]";
        if (service && !line.empty() && !line.starts_with('#') && !line.starts_with("ExecStart="))
            lines.push_back(line);
    }
    return lines;
}

TEST(SystemdUnits, TheDoorServerServiceHasTheTelnetServicesSandbox) {
    const std::vector<std::string> telnet = sandboxOf("zorvane@.service.in");
    ASSERT_GT(telnet.size(), 10u);
    EXPECT_EQ(sandboxOf("zorvane-rlogin@.service.in"), telnet);
}

}  // namespace
}  // namespace zorvane
