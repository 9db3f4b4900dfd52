// The node activity file: each node's slot written and the others left
// alone, nodes starting together, and the window title.
#include "files/node_activity.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/run_together.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_host.h"

namespace zorvane {
namespace {

using testing::readBytes;
using testing::runTogether;
using testing::TempFolder;
using testing::TestHost;

std::string slotOf(const std::string& text) {
    std::string slot = text.substr(0, 30);
    slot.resize(31, '\0');
    return slot;
}

TEST(NodeActivity, CreatesTheFileAndWritesTheNodesSlot) {
    struct Case {
        const char* name;
        int16_t node;
        int16_t maxNodes;
        std::string text;
        std::size_t offset;
        std::size_t fileSize;
    } cases[] = {
        {"node 1 at 0", 1, 4, "Using Zorvane 1.0", 0, 124},
        {"node 3 at 62", 3, 4, "Using Zorvane 1.0", 62, 124},
        {"text cut to 30", 2, 4, std::string(45, 'x'), 31, 124},
        {"exactly 30 kept", 2, 4, std::string(30, 'y'), 31, 124},
        {"empty text: all zeros", 4, 4, "", 93, 124},
        {"above maxNodes: file grows, zeros between", 5, 2, "Far", 124, 155},
        {"maxNodes 0: only the slot", 1, 0, "Alone", 0, 31},
        {"negative maxNodes: only the slot", 2, -3, "Two", 31, 62},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        TestHost host;
        host.moduleDir = folder.dir();
        host.node = c.node;
        host.system.maxNodes = c.maxNodes;
        EXPECT_EQ(writeNodeActivity(host, c.text.c_str()), 1) << c.name;
        std::string expected(c.fileSize, '\0');
        expected.replace(c.offset, 31, slotOf(c.text));
        EXPECT_EQ(readBytes(folder.file("VOROVU.ON")), expected) << c.name;
    }
}

TEST(NodeActivity, LeavesOtherSlotsAndForeignBytesAlone) {
    TempFolder folder;
    // A shorter file left by some other program: its bytes stay, the gap
    // up to this node's slot reads as zeros.
    testing::writeBytes(folder.file("VOROVU.ON"), "other-prog");
    TestHost host;
    host.moduleDir = folder.dir();
    host.system.maxNodes = 4;
    host.node = 3;
    ASSERT_EQ(writeNodeActivity(host, "Three"), 1);
    host.node = 1;
    ASSERT_EQ(writeNodeActivity(host,
                                "\xFE\xFF"
                                "One"),
              1);

    std::string expected = slotOf(
                               "\xFE\xFF"
                               "One") +
                           std::string(31, '\0') + slotOf("Three");
    EXPECT_EQ(readBytes(folder.file("VOROVU.ON")), expected);
}

TEST(NodeActivity, NodeBelowOneWritesNothing) {
    for (int16_t node : {0, -1, -32768}) {
        TempFolder folder;
        TestHost host;
        host.moduleDir = folder.dir();
        host.node = node;
        EXPECT_EQ(writeNodeActivity(host, "Using Zorvane 1.0"), 0) << node;
        EXPECT_FALSE(testing::exists(folder.file("VOROVU.ON"))) << node;
    }
}

TEST(NodeActivity, WindowTitleRules) {
    struct Case {
        const char* name;
        bool os2;
        bool os2Doing;
        const char* text;
        std::vector<std::string> titles;
    } cases[] = {
        {"OS2DOING unset: no title", true, false, "Using Zorvane 1.0", {}},
        {"no OS/2: no title", false, true, "Using Zorvane 1.0", {}},
        {"cut to 12", true, true, "Using Zorvane 1.0", {"Using Zorvan"}},
        {"12 or fewer whole", true, true, "Twelve chars", {"Twelve chars"}},
        {"0xFE 0xFF dropped",
         true,
         true,
         "\xFE\xFF"
         "Playing slots now",
         {"Playing slot"}},
        {"a lone 0xFE kept",
         true,
         true,
         "\xFE"
         "A",
         {"\xFE"
          "A"}},
        {"empty text", true, true, "", {""}},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        TestHost host;
        host.moduleDir = folder.dir();
        host.os2Present = c.os2;
        if (c.os2Doing) host.environment["OS2DOING"] = "";
        writeNodeActivity(host, c.text);
        EXPECT_EQ(host.windowTitles, c.titles) << c.name;
        EXPECT_EQ(host.callsStartingWith("int 2F"),
                  std::vector<std::string>{"int 2F ax=4010 bx=0000 cx=0000 dx=0000"})
            << c.name;
        // The file gets the text as given, marker bytes included.
        EXPECT_EQ(readBytes(folder.file("VOROVU.ON")), slotOf(c.text)) << c.name;
    }
}

// Many nodes find the file missing at once: whoever creates it, no node's
// slot may be emptied by another node's creation.
TEST(NodeActivity, NodesStartingTogetherKeepEverySlot) {
    constexpr int kNodes = 8;
    for (int round = 0; round < 40; ++round) {
        TempFolder folder;
        std::vector<int> codes = runTogether(kNodes, [&](int i) {
            const int n = i + 1;
            TestHost host;
            host.moduleDir = folder.dir();
            host.node = static_cast<int16_t>(n);
            host.system.maxNodes = kNodes;
            std::string text = "Node " + std::to_string(n);
            return writeNodeActivity(host, text.c_str()) == 1 ? 0 : 1;
        });
        for (int code : codes) EXPECT_EQ(code, 0) << "round " << round;
        std::string expected;
        for (int n = 1; n <= kNodes; ++n) expected += slotOf("Node " + std::to_string(n));
        ASSERT_EQ(readBytes(folder.file("VOROVU.ON")), expected) << "round " << round;
    }
}

}  // namespace
}  // namespace zorvane
