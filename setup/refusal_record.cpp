// The refusal record: 32-byte slots (the IPv6 or mapped IPv4 address, the
// failures as a 32-bit and the last one as a 64-bit little-endian number,
// four bytes spare), replaced whole under ZORVANE.REF.LCK.
#include "setup/refusal_record.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "files/file_names.h"
#include "host/atomic_replace.h"
#include "host/file_lock.h"
#include "host/safe_open.h"

namespace zorvane::door {

namespace {

uint64_t readLittle(const uint8_t* at, int bytes) {
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | at[i];
    return v;
}

void writeLittle(uint8_t* at, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i, v >>= 8) at[i] = static_cast<uint8_t>(v & 0xFF);
}

bool sameAddress(const in6_addr& a, const in6_addr& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

RefusalRecord::RefusalRecord(const std::string& moduleDir)
    : path_(refusalRecordPath(moduleDir)), lockPath_(refusalLockPath(moduleDir)) {}

std::array<RefusalSlot, RefusalRecord::kSlots> RefusalRecord::parse(const uint8_t* data,
                                                                    std::size_t size) {
    std::array<RefusalSlot, kSlots> slots{};
    for (std::size_t i = 0; i < kSlots && (i + 1) * kSlotSize <= size; ++i) {
        const uint8_t* at = data + i * kSlotSize;
        std::memcpy(&slots[i].address, at, 16);
        slots[i].failures = static_cast<uint32_t>(readLittle(at + 16, 4));
        slots[i].lastFailure = static_cast<int64_t>(readLittle(at + 24, 8));
    }
    return slots;
}

std::array<uint8_t, RefusalRecord::kFileSize> RefusalRecord::serialise(
    const std::array<RefusalSlot, kSlots>& slots) {
    std::array<uint8_t, kFileSize> bytes{};
    for (std::size_t i = 0; i < kSlots; ++i) {
        uint8_t* at = bytes.data() + i * kSlotSize;
        std::memcpy(at, &slots[i].address, 16);
        writeLittle(at + 16, slots[i].failures, 4);
        writeLittle(at + 24, static_cast<uint64_t>(slots[i].lastFailure), 8);
    }
    return bytes;
}

int RefusalRecord::delayFor(const std::array<RefusalSlot, kSlots>& slots, const in6_addr& address,
                            int64_t now) {
    for (const RefusalSlot& slot : slots) {
        if (slot.lastFailure == 0 || !sameAddress(slot.address, address)) continue;
        // A clock set back, or a planted time in the future: forgotten too.
        if (now - slot.lastFailure > kForgetSeconds || slot.lastFailure > now) return 0;
        if (slot.failures < kFreeFailures) return 0;
        const uint32_t doublings = std::min<uint32_t>(slot.failures - kFreeFailures, 5);
        return std::min(1 << doublings, kMaxDelaySeconds);
    }
    return 0;
}

void RefusalRecord::note(std::array<RefusalSlot, kSlots>& slots, const in6_addr& address,
                         int64_t now) {
    RefusalSlot* slot = nullptr;
    for (RefusalSlot& s : slots)
        if (s.lastFailure != 0 && sameAddress(s.address, address)) slot = &s;
    if (slot == nullptr) {
        slot = &*std::min_element(slots.begin(), slots.end(),
                                  [](const RefusalSlot& a, const RefusalSlot& b) {
                                      return a.lastFailure < b.lastFailure;
                                  });
        *slot = RefusalSlot{address, 0, 0};
    }
    if (now - slot->lastFailure > kForgetSeconds) slot->failures = 0;
    if (slot->failures < UINT32_MAX) ++slot->failures;
    slot->lastFailure = now > 0 ? now : 1;
}

std::array<RefusalSlot, RefusalRecord::kSlots> RefusalRecord::load() const {
    std::vector<uint8_t> bytes;
    if (readWholeFile(path_, bytes, kFileSize) != 0) return {};
    return parse(bytes.data(), bytes.size());
}

template <typename Change>
void RefusalRecord::update(Change change) {
    FileLock lock(lockPath_);
    if (!lock.held()) return;
    std::array<RefusalSlot, kSlots> slots = load();
    if (!change(slots)) return;
    const std::array<uint8_t, kFileSize> bytes = serialise(slots);
    replaceAtomically(path_, bytes.data(), bytes.size(), nullptr, DirectorySync::Later);
}

int RefusalRecord::delaySeconds(const in6_addr& address, int64_t now) const {
    // A plain read: the file is replaced whole.
    return delayFor(load(), address, now);
}

void RefusalRecord::noteRefusal(const in6_addr& address, int64_t now) {
    update([&](std::array<RefusalSlot, kSlots>& slots) {
        note(slots, address, now);
        return true;
    });
}

void RefusalRecord::noteAdmission(const in6_addr& address) {
    // Most callers have no record: a read without the lock tells.
    const std::array<RefusalSlot, kSlots> now = load();
    if (std::none_of(now.begin(), now.end(), [&address](const RefusalSlot& s) {
            return s.lastFailure != 0 && sameAddress(s.address, address);
        }))
        return;
    update([&](std::array<RefusalSlot, kSlots>& slots) {
        bool changed = false;
        for (RefusalSlot& s : slots)
            if (s.lastFailure != 0 && sameAddress(s.address, address)) {
                s = RefusalSlot{};
                changed = true;
            }
        return changed;
    });
}

}  // namespace zorvane::door
