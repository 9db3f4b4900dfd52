#include "files/machine_config.h"

#include <cstdlib>
#include <cstring>

namespace zorvane {

namespace {

constexpr int kValueLength = 5;

bool configFlag(const char* text) {
    return std::strcmp(text, "Yes") == 0;
}

}  // namespace

int16_t configNumber(const char* text) {
    // Five digits fit in the value, so atol cannot overflow here; only the
    // 16-bit narrowing needs guarding.
    long value = std::atol(text);
    if (value > INT16_MAX) return INT16_MAX;
    if (value < INT16_MIN) return INT16_MIN;
    return static_cast<int16_t>(value);
}

MachineConfig loadMachineConfig(Host& host, const char* path) {
    // One buffer serves all seven keys, as the reads leave it.
    char value[kValueLength + 1] = {};
    MachineConfig config;
    host.hostReadIniValue(path, "OperatingSystem", value, kValueLength);
    config.operatingSystem = configNumber(value);
    host.hostReadIniValue(path, "StartCredit", value, kValueLength);
    config.startCredit = configNumber(value);
    host.hostReadIniValue(path, "MinimumCredit", value, kValueLength);
    config.minimumCredit = configNumber(value);
    host.hostReadIniValue(path, "MaximumCredit", value, kValueLength);
    config.maximumCredit = configNumber(value);
    host.hostReadIniValue(path, "MaximumToWin", value, kValueLength);
    config.maximumToWin = configNumber(value);
    host.hostReadIniValue(path, "ResetMachine", value, kValueLength);
    config.resetMachine = configFlag(value);
    host.hostReadIniValue(path, "AliasMode", value, kValueLength);
    config.aliasMode = configFlag(value);
    return config;
}

}  // namespace zorvane
