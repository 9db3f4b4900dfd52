// The refusal record: repeated failures from one address wait longer up to
// the limit, and many addresses share a file of fixed size.
#include "setup/refusal_record.h"

#include <gtest/gtest.h>

#include <cstring>

#include "setup/member_list.h"
#include "tests/support/temp_folder.h"

namespace zorvane::door {
namespace {

in6_addr address(const char* text) {
    return parseAddressRange(text)->address;
}

TEST(RefusalRecord, RepeatedFailuresFromOneAddressWaitLongerUpToTheLimit) {
    testing::TempFolder module;
    RefusalRecord record(module.dir());
    const in6_addr flood = address("203.0.113.5"), other = address("198.51.100.1");
    const int64_t t = 1'800'000'000;
    std::vector<int> delays;
    for (int i = 0; i < 10; ++i) {
        delays.push_back(record.delaySeconds(flood, t + i));
        record.noteRefusal(flood, t + i);
    }
    EXPECT_EQ(delays, (std::vector<int>{0, 0, 0, 1, 2, 4, 8, 16, 30, 30}));
    EXPECT_EQ(record.delaySeconds(other, t + 10), 0);
    // Forgotten after a quiet spell, or wiped when the address gets in.
    EXPECT_EQ(record.delaySeconds(flood, t + 10 + RefusalRecord::kForgetSeconds + 1), 0);
    record.noteAdmission(flood);
    EXPECT_EQ(record.delaySeconds(flood, t + 11), 0);
    EXPECT_EQ(testing::readBytes(module.file("ZORVANE.REF")).size(), RefusalRecord::kFileSize);
}

TEST(RefusalRecord, ManyAddressesTakeOverTheOldestSlotsAndTheFileStaysItsSize) {
    std::array<RefusalSlot, RefusalRecord::kSlots> slots{};
    const in6_addr first = address("10.0.0.1");
    for (int i = 0; i < 5; ++i) RefusalRecord::note(slots, first, 1000 + i);
    for (int i = 0; i < static_cast<int>(RefusalRecord::kSlots); ++i) {
        in6_addr a = address("2001:db8::");
        a.s6_addr[14] = static_cast<uint8_t>(i >> 8);
        a.s6_addr[15] = static_cast<uint8_t>(i);
        RefusalRecord::note(slots, a, 2000 + i);
    }
    EXPECT_EQ(RefusalRecord::delayFor(slots, first, 3000), 0);  // its slot was taken over
    const auto bytes = RefusalRecord::serialise(slots);
    const auto back = RefusalRecord::parse(bytes.data(), bytes.size());
    EXPECT_EQ(back[0].lastFailure, 2000 + static_cast<int>(RefusalRecord::kSlots) - 1);
    EXPECT_EQ(back[7].lastFailure, 2006);
    // A short or planted file reads as far as it goes; a time in the future
    // counts as nothing.
    auto planted = RefusalRecord::parse(bytes.data(), 100);
    EXPECT_EQ(planted[3].lastFailure, 0);
    slots[0].failures = 1000;
    slots[0].lastFailure = INT64_MAX;
    EXPECT_EQ(RefusalRecord::delayFor(slots, slots[0].address, 3000), 0);
}

}  // namespace
}  // namespace zorvane::door
