// The version is spelled once in the code (and CMake reads it from there);
// the package's changelog and the manual page name it by hand, so they are
// held to it here.
#include "host/version.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_folder.h"

namespace zorvane {
namespace {

using zorvane::testing::readBytes;

std::string firstLineStarting(const std::string& text, const std::string& start) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end - at);
        if (line.starts_with(start)) return line;
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return "";
}

TEST(Version, ChangelogAndManualPageNameTheProgramsVersion) {
    const std::string root = ZORVANE_SOURCE_DIR;
    const std::string version = kVersion;
    const std::string changelog = readBytes(root + "/debian/changelog");
    EXPECT_EQ(changelog.substr(0, changelog.find('\n')).find("zorvane (" + version + ") "), 0u)
        << "debian/changelog's newest entry";
    const std::string title = firstLineStarting(readBytes(root + "/docs/zorvane.6"), ".TH ");
    EXPECT_NE(title.find("\"Zorvane " + version + "\""), std::string::npos)
        << "docs/zorvane.6's title line: " << title;
}

}  // namespace
}  // namespace zorvane
