// The caller's window while the game runs: a resize that leaves room for
// the 80 x 24 screen repaints it whole from the output stage's shadow, one
// that leaves too little puts up the too-small notice instead, and the
// picture comes back when the window is large enough again or the caller
// presses Enter to play on regardless. The game never hears of any of it.
// DoorHost::watchWindow acts on what this says, for every caller: the one
// home of the too-small notice, before the title and during the game.
#pragma once

#include <optional>
#include <string>

#include "line/terminal_size.h"

namespace zorvane::door {

enum class WindowAction {
    None,        // nothing to show
    ShowNotice,  // the screen is too small: the notice, the game's output held
    Repaint,     // the whole screen again, from the shadow
};

class CallerWindow {
  public:
    // The window's size as first known (the pty, NAWS, the probe), before
    // anything was drawn; a too-small one has been told before the game.
    void start(std::optional<TerminalSize> size);
    // A size report: a SIGWINCH, a NAWS update, a late probe reply.
    WindowAction resized(TerminalSize size);
    // Enter under the notice: the caller plays on at this size.
    WindowAction playAnyway();

    bool noticeUp() const { return noticeUp_; }
    std::optional<TerminalSize> size() const { return size_; }

  private:
    std::optional<TerminalSize> size_;
    bool noticeUp_ = false;
    bool playingSmall_ = false;  // the caller chose to play on this size
};

// The game fits a window of this size.
bool fitsGame(TerminalSize size);

// What the caller is told about a window too small for the game; empty
// when the game fits.
std::string roomNotice(TerminalSize size);

}  // namespace zorvane::door
