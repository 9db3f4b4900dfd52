// Idle strategies and pauses: the calls each setting makes, and pauses
// counted in milliseconds on the clock.
#include "terminal/idle.h"

#include <gtest/gtest.h>

#include "terminal/key_reader.h"
#include "tests/support/test_host.h"

namespace zorvane {
namespace {

using testing::TestHost;

// The interrupt calls one pass of the wait makes, for a setting.
std::vector<std::string> idleCallsFor(int setting) {
    TestHost host;
    KeyReader reader(host);
    reader.setIdleStrategy(selectIdleStrategy(static_cast<uint8_t>(setting & 0xFF)));
    host.gap(1).key('k');  // two passes: one empty poll, then the key
    EXPECT_EQ(reader.readKey(), 'k');
    return host.callsStartingWith("int ");
}

std::vector<std::string> twice(const std::vector<std::string>& pass) {
    std::vector<std::string> out = pass;
    out.insert(out.end(), pass.begin(), pass.end());
    return out;
}

TEST(IdleStrategy, RegisterBlocksAndOrderPerSetting) {
    const std::string none = "";
    struct Case {
        int setting;
        std::vector<std::string> onePass;
    } cases[] = {
        {0, {"int 28 ax=0000 bx=0000 cx=0000 dx=0000"}},
        {1, {"int 2F ax=1680 bx=0000 cx=0000 dx=0000"}},
        {2, {"int 38 ax=0703 bx=0003 cx=0000 dx=0000"}},
        {3, {"int F4 ax=0000 bx=0000 cx=0000 dx=0000"}},
        {4,
         {"int 15 ax=101A bx=0000 cx=0000 dx=0000", "int 15 ax=1000 bx=0000 cx=0000 dx=0000",
          "int 15 ax=1025 bx=0000 cx=0000 dx=0000"}},
        {256, {"int 28 ax=0000 bx=0000 cx=0000 dx=0000"}},  // only the low 8 bits count
        {260,
         {"int 15 ax=101A bx=0000 cx=0000 dx=0000", "int 15 ax=1000 bx=0000 cx=0000 dx=0000",
          "int 15 ax=1025 bx=0000 cx=0000 dx=0000"}},
        {5, {}},
        {-1, {}},  // low 8 bits 255
    };
    for (const auto& c : cases) EXPECT_EQ(idleCallsFor(c.setting), twice(c.onePass)) << c.setting;
}

// A multitasker that hands back what it likes in the other registers.
class ClobberingHost : public TestHost {
  public:
    void hostInterrupt(int number, Registers& regs) override {
        TestHost::hostInterrupt(number, regs);
        if (number == 0x15) regs.bx = static_cast<uint16_t>(regs.bx + 1);
    }
};

TEST(IdleStrategy, TopViewCallsShareOneBlock) {
    ClobberingHost host;
    runIdleStrategy(host, IdleStrategy::TopView);
    EXPECT_EQ(host.callsStartingWith("int "),
              (std::vector<std::string>{"int 15 ax=101A bx=0000 cx=0000 dx=0000",
                                        "int 15 ax=1000 bx=0001 cx=0000 dx=0000",
                                        "int 15 ax=1025 bx=0002 cx=0000 dx=0000"}));
}

TEST(PauseFor, CountsMillisecondsOnTheClock) {
    TestHost host;
    pauseFor(host, 500);
    EXPECT_EQ(host.clockMs, 500u);
    pauseFor(host, 2000);
    EXPECT_EQ(host.clockMs, 2500u);
    pauseFor(host, 0x12345);  // the interval splits into CX (high) and DX (low)
    EXPECT_EQ(host.callsStartingWith("int 15").back(), "int 15 ax=8300 bx=0000 cx=0001 dx=2345");
}

}  // namespace
}  // namespace zorvane
