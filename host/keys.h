// The key codes the module reads: Enter and Escape as their bytes, the
// navigation keys as the PC BIOS scan code in the high byte. The door turns
// a terminal's sequences into these; the module's reader decodes the rest.
#pragma once

#include <cstdint>

namespace zorvane::keys {

inline constexpr int16_t kEnter = 13;
inline constexpr int16_t kEscape = 27;
inline constexpr int16_t kHome = 0x4700;
inline constexpr int16_t kUp = 0x4800;
inline constexpr int16_t kLeft = 0x4B00;
inline constexpr int16_t kRight = 0x4D00;
inline constexpr int16_t kEnd = 0x4F00;
inline constexpr int16_t kDown = 0x5000;
inline constexpr int16_t kIns = 0x5200;
inline constexpr int16_t kDel = 0x5300;

// Polls the module makes after a lone ESC for the rest of a cursor key; the
// door serves them with one wait.
inline constexpr int kEscapePolls = 1000;

}  // namespace zorvane::keys
