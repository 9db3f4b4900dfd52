// -E auto against every terminal emulator this machine has (libvterm and
// pyte through a pty, tmux, xterm under Xvfb), each in its UTF-8 and its
// 8-bit setting, by one visit each through bench/terminal_probe.py. An
// emulator that is not installed skips visibly.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>

namespace zorvane::e2e {
namespace {

// Debian's own python, where python3-pyte is installed.
std::string python() {
    return ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
}

std::string run(const std::string& command) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe) return out;
    std::array<char, 4096> buf{};
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), pipe.get()))
        out.append(buf.data(), n);
    return out;
}

struct Emulator {
    const char* name;
    // The table rows the measurement must print: emulator, setting, encoding, verdict.
    std::array<const char*, 2> rows;
};

// Names the row in ctest's list rather than printing its bytes.
void PrintTo(const Emulator& e, std::ostream* os) {
    *os << e.name;
}

class EmulatorsE2E : public ::testing::TestWithParam<Emulator> {};

TEST_P(EmulatorsE2E, AutoFindsTheCharacterSetAsTheEmulatorIsSet) {
    const Emulator& e = GetParam();
    const std::string out =
        run(python() + " " + ZORVANE_SOURCE_DIR + "/bench/terminal_probe.py --binary " +
            ZORVANE_BINARY + " --runs 1 --only " + e.name + " 2>&1");
    if (out.find("skipped") != std::string::npos) GTEST_SKIP() << out;
    for (const char* row : e.rows)
        EXPECT_NE(out.find(row), std::string::npos) << row << "\n" << out;
}

INSTANTIATE_TEST_SUITE_P(
    Here, EmulatorsE2E,
    ::testing::Values(Emulator{"libvterm",
                               {"| libvterm | utf8 | utf8 | utf8 | 1 |",
                                "| libvterm | 8-bit | cp437 | single-byte | 1 |"}},
                      Emulator{"pyte",
                               {"| pyte | utf8 | utf8 | utf8 | 1 |",
                                "| pyte | 8-bit | cp437 | single-byte | 1 |"}},
                      // tmux decodes UTF-8 whatever its locale.
                      Emulator{"tmux",
                               {"| tmux | LC_ALL=C.UTF-8 | utf8 | utf8 | 1 |",
                                "| tmux | LC_ALL=C | utf8 | utf8 | 1 |"}},
                      Emulator{"xterm",
                               {"| xterm | -u8 | utf8 | utf8 | 1 |",
                                "| xterm | +u8, LC_ALL=C | cp437 | single-byte | 1 |"}}),
    [](const ::testing::TestParamInfo<Emulator>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zorvane::e2e
