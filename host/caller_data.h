// The caller and system records as the BBS lays them out. The module reads a
// few fields at fixed byte offsets, so the offsets are part of the contract.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zorvane {

// Bit of CurrentUser::userFlags that says the caller's terminal speaks ANSI.
inline constexpr uint32_t kUserFlagAnsi = 2;

struct CurrentUser {
    uint8_t reserved0[0x04];
    char realName[36];  // 0x04, NUL-terminated
    char alias[36];     // 0x28, NUL-terminated, may be empty
    uint8_t reserved1[0x260 - 0x4C];
    uint32_t userFlags;  // 0x260, little-endian as on the PC

    // Copies text into a field, cut to fit with its NUL.
    template <std::size_t N>
    static void setText(char (&field)[N], std::string_view text) {
        std::size_t n = text.size() < N - 1 ? text.size() : N - 1;
        for (std::size_t i = 0; i < n; ++i) field[i] = text[i];
        for (std::size_t i = n; i < N; ++i) field[i] = '\0';
    }
};

static_assert(offsetof(CurrentUser, realName) == 0x04);
static_assert(offsetof(CurrentUser, alias) == 0x28);
static_assert(offsetof(CurrentUser, userFlags) == 0x260);

struct SystemConfig {
    uint8_t reserved0[0x1BC];
    int16_t maxNodes;  // 0x1BC
    uint8_t reserved1[0x507 - 0x1BE];
    // 0x507, NUL-terminated, ends in a path separator. Wide enough for any
    // Unix path, so the score file's path is never cut.
    char dataDirectory[4096];
};

static_assert(offsetof(SystemConfig, maxNodes) == 0x1BC);
static_assert(offsetof(SystemConfig, dataDirectory) == 0x507);

}  // namespace zorvane
