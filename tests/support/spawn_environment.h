// How the end-to-end tests hand the real program its environment and
// arguments when they spawn it themselves.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

namespace zorvane::testing {

// A plain PATH and a UTF-8 locale; a sanitizer build's settings are passed
// on, so that its reports still reach the test.
inline std::vector<std::string> spawnEnvironment() {
    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8"};
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
    return env;
}

// What execve and posix_spawn take: pointers into strings, then nullptr.
inline std::vector<char*> nullEnded(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace zorvane::testing
