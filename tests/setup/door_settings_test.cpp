// The door host's settings: the caller's part from the caller, the node the
// visit holds, the rest from the command line.
#include "setup/door_settings.h"

#include <gtest/gtest.h>

namespace zorvane::door {
namespace {

TEST(DoorSettings, TheCallerTheHeldNodeAndTheCommandLineMeetOnce) {
    Options options;
    options.moduleDir = "/bbs/zorvane/";
    options.maxNodes = 8;
    options.seed = 7;
    options.pauseScale = 50;
    options.idleTimeout = 60;
    options.dropFile = "/bbs/node3/DOOR32.SYS";
    CallerSetup caller;
    caller.realName = "Ann Other";
    caller.alias = "annie";
    caller.ansi = false;
    caller.node = 2;
    caller.minutesLeft = 12;
    RloginCaller member;
    member.tag = "DSBBS";
    member.bbsName = "Dark Star";

    DoorSettings s = doorSettings(options, caller, member, 3, Encoding::Utf8);
    EXPECT_EQ(s.node, 3) << "the node the visit holds, not the one asked for";
    EXPECT_EQ(s.moduleDir, "/bbs/zorvane/");
    EXPECT_EQ(s.dataDir, "/bbs/zorvane/") << "no -d: the data sits with the module";
    EXPECT_EQ(s.maxNodes, 8);
    EXPECT_EQ(s.realName, "Ann Other");
    EXPECT_EQ(s.alias, "annie");
    EXPECT_FALSE(s.ansi);
    EXPECT_EQ(s.encoding, Encoding::Utf8);
    EXPECT_EQ(s.seed, 7u);
    EXPECT_EQ(s.pauseScale, 50);
    EXPECT_EQ(s.idleTimeout, 60);
    EXPECT_EQ(s.minutesLeft, 12);
    EXPECT_EQ(s.memberBbsTag, "DSBBS");
    EXPECT_EQ(s.memberBbsName, "Dark Star");
    EXPECT_FALSE(s.localTerminal) << "a BBS started it: its window title is not ours to set";

    options.dataDir = "/var/games/zorvane/";
    EXPECT_EQ(doorSettings(options, caller, member, 3, Encoding::Cp437).dataDir,
              "/var/games/zorvane/");
}

}  // namespace
}  // namespace zorvane::door
