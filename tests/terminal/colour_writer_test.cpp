// The colour-code writer: every item as a table, the wait codes, the at
// sign, and the Enter prompts.
#include "terminal/colour_writer.h"

#include <gtest/gtest.h>

#include "tests/support/test_host.h"

namespace zorvane {
namespace {

using testing::TestHost;

struct WriterCase {
    const char* name;
    std::string text;
    std::vector<std::string> calls;
};

TEST(ColourWriter, ItemsAsTable) {
    const WriterCase cases[] = {
        {"empty text sends nothing", "", {}},
        {"white", "@X0F", {"setColour 0F"}},
        {"red background", "@X4C", {"setColour 4C"}},
        {"blink bit", "@X84", {"setColour 84"}},
        {"plain bytes pass", "a\n\xDB", {"putChar 61", "putChar 0A", "putChar DB"}},
        {"lower-case foreground keeps the earlier half",
         "@X1E@X2e",
         {"setColour 1E", "setColour 2E"}},
        {"screen clear", "@X1E@CLS@", {"setColour 1E", "print \f", "setColour 1E"}},
        {"broken clear swallows four", "@X1E@CLXy", {"setColour 1E", "setColour 1E", "putChar 79"}},
        {"other markup swallows two", "@X1E@Zq", {"setColour 1E", "setColour 1E", "putChar 71"}},
        {"cut short after @X", "@X", {"setColour 07"}},
        {"cut short after one digit", "@X3", {"setColour 37"}},
        {"lone @ at the end", "@X20@", {"setColour 20", "setColour 20"}},
        {"cut short inside @CLS", "@X20@CL", {"setColour 20", "setColour 20"}},
    };
    for (const auto& c : cases) {
        TestHost host;
        writeColoured(host, c.text.c_str());
        EXPECT_EQ(host.calls, c.calls) << c.name;
    }
}

TEST(ColourWriter, WaitCodesWaitForEnterAndEcho) {
    TestHost host;
    host.keys("x\ry\r");
    writeColoured(host, "\x01\x01");
    EXPECT_EQ(host.calls,
              (std::vector<std::string>{"waitKeyFrom", "putChar 0D", "waitKeyFrom", "putChar 0D"}));
}

TEST(ColourWriter, AtSignIsNeverShown) {
    TestHost host;
    writeColoured(host, "a@b@X07c@@X");
    EXPECT_EQ(host.output, "acX");  // "@@" is one item, the X after it plain
}

TEST(Prompts, PromptEnterOnScreen) {
    TestHost host;
    host.keys("q\r");
    promptEnter(host);
    EXPECT_EQ(host.screen.text(1, 1, 26), "Press [ENTER] to continue.");
    EXPECT_EQ(host.screen.at(1, 1).attr, 0x07);
    EXPECT_EQ(host.screen.at(8, 1).attr, 0x0F);
    EXPECT_EQ(host.screen.at(12, 1).attr, 0x0F);
    EXPECT_EQ(host.screen.at(13, 1).attr, 0x07);
    EXPECT_EQ(host.screen.colour(), 0x07);
    EXPECT_EQ(host.screen.cursorX(), 1);  // the echoed carriage return
}

TEST(Prompts, CentredPromptStandsInColumns28To52) {
    TestHost host;
    host.screen.gotoXY(1, 23);
    host.keys("\r");
    promptEnterCentred(host);
    EXPECT_EQ(host.screen.text(23, 28, 52), "Press [ENTER] to continue");
    EXPECT_EQ(host.screen.at(27, 23).attr, 0x00);
    EXPECT_EQ(host.screen.at(28, 23).attr, 0x07);
    EXPECT_EQ(host.screen.at(35, 23).attr, 0x0F);
    EXPECT_EQ(host.screen.text(23, 53, 53), " ");
}

}  // namespace
}  // namespace zorvane
