// The formatting half of the host operations, shared by every host.
#include "host/host.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace zorvane {

namespace {

std::string formatText(const char* fmt, va_list args) {
    char small[256];
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(small, sizeof small, fmt, copy);
    va_end(copy);
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < sizeof small) return std::string(small, n);
    std::vector<char> big(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(big.data(), big.size(), fmt, args);
    return std::string(big.data(), n);
}

}  // namespace

void Host::hostPrintf(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string text = formatText(fmt, args);
    va_end(args);
    hostWrite(text);
}

void Host::hostLog(int level, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string text = formatText(fmt, args);
    va_end(args);
    hostLogLine(level, text);
}

void Host::hostLogOnce(int level, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string text = formatText(fmt, args);
    va_end(args);
    if (loggedOnce_.insert(text).second) hostLogLine(level, text);
}

}  // namespace zorvane
