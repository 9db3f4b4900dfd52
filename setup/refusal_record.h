// ZORVANE.REF in the module directory: the addresses a door server refused
// lately, so that one address that keeps failing is made to wait. A fixed
// table of kSlots slots, the oldest taken over by a new address, so a flood
// from many addresses cannot grow it.
#pragma once

#include <netinet/in.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace zorvane::door {

struct RefusalSlot {
    in6_addr address{};
    uint32_t failures = 0;
    int64_t lastFailure = 0;  // seconds since the epoch; 0: a free slot
};

class RefusalRecord {
  public:
    static constexpr std::size_t kSlots = 128;
    static constexpr std::size_t kSlotSize = 32;
    static constexpr std::size_t kFileSize = kSlots * kSlotSize;
    // Failures this long ago count no more.
    static constexpr int64_t kForgetSeconds = 15 * 60;
    // The first failures cost nothing (a sysop mistyping), then each one
    // doubles the wait, up to the limit.
    static constexpr uint32_t kFreeFailures = 3;
    static constexpr int kMaxDelaySeconds = 30;

    explicit RefusalRecord(const std::string& moduleDir);

    // How long a caller from address waits before its handshake is read.
    int delaySeconds(const in6_addr& address, int64_t now) const;
    // Notes a refusal, or a caller let in (who wipes the address's record).
    void noteRefusal(const in6_addr& address, int64_t now);
    void noteAdmission(const in6_addr& address);

    // The file's bytes, and the table in them: for the tests and the fuzzer.
    static std::array<RefusalSlot, kSlots> parse(const uint8_t* data, std::size_t size);
    static std::array<uint8_t, kFileSize> serialise(const std::array<RefusalSlot, kSlots>& slots);
    static int delayFor(const std::array<RefusalSlot, kSlots>& slots, const in6_addr& address,
                        int64_t now);
    static void note(std::array<RefusalSlot, kSlots>& slots, const in6_addr& address, int64_t now);

  private:
    // Reads, changes and writes the table under its lock; nothing when the
    // lock cannot be had (the record is a courtesy, never a reason to wait).
    template <typename Change>
    void update(Change change);
    std::array<RefusalSlot, kSlots> load() const;

    std::string path_, lockPath_;
};

}  // namespace zorvane::door
