// ZORVANE.INI: the seven keys read in order and each value converted as the
// game reads it, out of range or not.
#include "files/machine_config.h"

#include <gtest/gtest.h>

#include "tests/support/test_host.h"

namespace zorvane {
namespace {

using testing::TestHost;

TEST(MachineConfig, ReadsTheSevenKeysInOrder) {
    TestHost host;
    loadMachineConfig(host, "/m/ZORVANE.INI");
    EXPECT_EQ(host.iniReads, (std::vector<std::string>{
                                 "/m/ZORVANE.INI|OperatingSystem", "/m/ZORVANE.INI|StartCredit",
                                 "/m/ZORVANE.INI|MinimumCredit", "/m/ZORVANE.INI|MaximumCredit",
                                 "/m/ZORVANE.INI|MaximumToWin", "/m/ZORVANE.INI|ResetMachine",
                                 "/m/ZORVANE.INI|AliasMode"}));
}

TEST(MachineConfig, ConversionsAsTable) {
    struct Case {
        const char* value;  // nullptr: the key is absent
        int16_t number;
        bool flag;
    } cases[] = {
        {"Yes", 0, true},        {"yes", 0, false},        {"YES", 0, false},
        {"Y", 0, false},         {"1", 1, false},          {"On", 0, false},
        {"Yes!!", 0, false},     {"123456", 12345, false}, {"12ab", 12, false},
        {"abc", 0, false},       {"-5", -5, false},        {"", 0, false},
        {nullptr, 0, false},     {" 42", 42, false},       {"99999", 32767, false},
        {"-9999", -9999, false}, {"32768", 32767, false},  {"40000", 32767, false},
    };
    for (const auto& c : cases) {
        TestHost host;
        if (c.value) {
            for (const char* key : {"OperatingSystem", "StartCredit", "MinimumCredit",
                                    "MaximumCredit", "MaximumToWin", "ResetMachine", "AliasMode"})
                host.iniValues[key] = c.value;
        }
        MachineConfig config = loadMachineConfig(host, "ZORVANE.INI");
        const char* name = c.value ? c.value : "(absent)";
        EXPECT_EQ(config.operatingSystem, c.number) << name;
        EXPECT_EQ(config.startCredit, c.number) << name;
        EXPECT_EQ(config.minimumCredit, c.number) << name;
        EXPECT_EQ(config.maximumCredit, c.number) << name;
        EXPECT_EQ(config.maximumToWin, c.number) << name;
        EXPECT_EQ(config.resetMachine, c.flag) << name;
        EXPECT_EQ(config.aliasMode, c.flag) << name;
    }
}

TEST(MachineConfig, NoRangeChecks) {
    TestHost host;
    host.iniValues = {{"MinimumCredit", "500"}, {"MaximumCredit", "10"}, {"StartCredit", "-20"}};
    MachineConfig config = loadMachineConfig(host, "ZORVANE.INI");
    EXPECT_EQ(config.minimumCredit, 500);
    EXPECT_EQ(config.maximumCredit, 10);
    EXPECT_EQ(config.startCredit, -20);
}

}  // namespace
}  // namespace zorvane
