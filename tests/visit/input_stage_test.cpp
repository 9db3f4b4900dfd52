// The input stage: how long a sequence's start is held, local keys first, a
// flood cut, and an Enter prompt skipping sequences whole.
#include "visit/input_stage.h"

#include <gtest/gtest.h>

#include <string>

#include "host/keys.h"

namespace zorvane::door {
namespace {

constexpr int64_t kMs = 1000;

std::string describe(InputStep s) {
    switch (s.kind) {
        case InputStep::Nothing:
            return "nothing";
        case InputStep::Held:
            return "held";
        case InputStep::Key:
            return "key " + std::to_string(s.value);
        case InputStep::Byte:
            return "byte " + std::to_string(s.value);
    }
    return "?";
}

TEST(InputStage, TheStartOfASequenceIsHeldOnlyAsLongAsItMayStillComplete) {
    struct Poll {
        int64_t at;
        const char* arrives;  // fed before the poll
        bool lineUp;
        std::string expect;
        bool idleCallFirst = false;
    };
    struct Case {
        const char* name;
        std::vector<Poll> polls;
    } cases[] = {
        {"ESC O completed in time",
         {{0, "\x1bO", true, "held"},
          {99 * kMs, "", true, "held"},
          {99 * kMs, "D", true, "key " + std::to_string(keys::kLeft)}}},
        {"ESC O never completed: given as bytes after the hold",
         {{0, "\x1bO", true, "held"},
          {100 * kMs, "", true, "byte 27"},
          {100 * kMs, "", true, "byte 79"},
          {100 * kMs, "", true, "nothing"}}},
        {"a lone ESC is not held", {{0, "\x1b", true, "byte 27"}}},
        {"after an ESC the module waits itself: no hold",
         {{0, "\x1b", true, "byte 27"}, {0, "\x1b[3", true, "byte 27"}}},
        {"an idle call ends the ESC wait: held again",
         {{0, "\x1b", true, "byte 27"}, {0, "\x1b[3", true, "held", true}}},
        {"a dead line holds nothing", {{0, "\x1bO", false, "byte 27"}}},
    };
    for (const auto& c : cases) {
        InputStage input;
        for (std::size_t i = 0; i < c.polls.size(); ++i) {
            const Poll& p = c.polls[i];
            if (p.idleCallFirst) input.noteIdleCall();
            input.feed(p.arrives);
            EXPECT_EQ(describe(input.next(p.at, p.lineUp)), p.expect) << c.name << ", poll " << i;
        }
    }
}

TEST(InputStage, TheEscWaitIsAMultipleOfTheRoundTripBetweenItsBounds) {
    struct Case {
        int64_t roundTripUs, waitUs;
    } cases[] = {
        {-1, 100 * kMs},         {0, 100 * kMs},
        {20 * kMs, 100 * kMs},   {34 * kMs, 102 * kMs},
        {120 * kMs, 360 * kMs},  {333 * kMs, 999 * kMs},
        {334 * kMs, 1000 * kMs}, {10'000 * kMs, 1000 * kMs},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(InputStage::escapeWaitFor(c.roundTripUs), c.waitUs) << c.roundTripUs;
        InputStage input;
        input.fitEscapeWait(c.roundTripUs);
        input.feed("\x1b");
        ASSERT_EQ(describe(input.next(0, true)), "byte 27");
        EXPECT_EQ(input.emptyPollWaitUs(), c.waitUs) << "the ESC wait, " << c.roundTripUs;
        input.noteIdleCall();
        input.feed("\x1bO");
        EXPECT_EQ(describe(input.next(0, true)), "held");
        EXPECT_EQ(describe(input.next(c.waitUs - 1, true)), "held") << c.roundTripUs;
        EXPECT_EQ(describe(input.next(c.waitUs, true)), "byte 27")
            << "the start of a longer sequence is held as long, " << c.roundTripUs;
    }
}

TEST(InputStage, AnEmptyPollWaitsByWhatTheModuleIsDoing) {
    InputStage input;
    EXPECT_EQ(input.emptyPollWaitUs(), InputStage::kPollWaitUs) << "a poll: a short wait";
    input.feed("\x1b");
    ASSERT_EQ(describe(input.next(0, true)), "byte 27");
    EXPECT_TRUE(input.pollReadsLine());
    EXPECT_EQ(input.emptyPollWaitUs(), InputStage::kEscapeWaitMinUs)
        << "the ESC wait's first empty poll waits for the whole of it";
    ASSERT_EQ(describe(input.next(0, true)), "nothing");
    for (int i = 1; i < keys::kEscapePolls; ++i) {
        ASSERT_FALSE(input.pollReadsLine()) << "the rest of the ESC wait finds nothing, poll " << i;
        ASSERT_EQ(describe(input.next(0, true)), "nothing");
    }
    EXPECT_TRUE(input.pollReadsLine()) << "the ESC wait is over";
    EXPECT_EQ(input.emptyPollWaitUs(), InputStage::kPollWaitUs);
    while (input.emptyPollWaitUs() > 0) ASSERT_EQ(describe(input.next(0, true)), "nothing");
    input.feed("k");
    EXPECT_EQ(describe(input.next(0, true)), "byte 107");
    EXPECT_EQ(input.emptyPollWaitUs(), InputStage::kPollWaitUs) << "a key: no longer spinning";
    ASSERT_TRUE(input.storeLocalKey('a'));
    EXPECT_FALSE(input.pollReadsLine()) << "a local key is handed out without the line";
}

TEST(InputStage, LocalKeysComeFirstAndAFloodIsCut) {
    InputStage input;
    input.feed("x");
    ASSERT_TRUE(input.storeLocalKey('a'));
    EXPECT_EQ(describe(input.next(0, true)), "byte 97");
    EXPECT_EQ(describe(input.next(0, true)), "byte 120");
    input.feed(std::string(InputStage::kMaxBuffered + 10, 'z'));
    EXPECT_EQ(input.buffered(), InputStage::kMaxBuffered);
}

TEST(InputStage, AnEnterPromptSkipsSequencesWhole) {
    InputStage input;
    input.feed("\x1bOD\x1b[3~a\x1b");
    EXPECT_EQ(input.nextPlainByte(), 'a');
    EXPECT_EQ(input.nextPlainByte(), 0x1B) << "a lone ESC is a byte";
    EXPECT_EQ(input.nextPlainByte(), std::nullopt);
}

}  // namespace
}  // namespace zorvane::door
