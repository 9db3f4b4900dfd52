// What a change of the caller's window asks of the output stage.
#include "visit/caller_window.h"

#include "host/screen_model.h"

namespace zorvane::door {

bool fitsGame(TerminalSize size) {
    return size.columns >= ScreenModel::kColumns && size.rows >= ScreenModel::kRows;
}

std::string roomNotice(TerminalSize size) {
    if (fitsGame(size)) return "";
    // Plain text only: no escape sequence would help a screen this size.
    return "Your screen is " + std::to_string(size.columns) + " x " + std::to_string(size.rows) +
           "; Zorvane needs " + std::to_string(ScreenModel::kColumns) + " x " +
           std::to_string(ScreenModel::kRows) +
           ".\r\nMake it larger and press Enter, or press Enter to play.\r\n";
}

void CallerWindow::start(std::optional<TerminalSize> size) {
    size_ = size;
    playingSmall_ = size && !fitsGame(*size);
}

WindowAction CallerWindow::resized(TerminalSize size) {
    const std::optional<TerminalSize> before = size_;
    size_ = size;
    if (fitsGame(size)) {
        playingSmall_ = false;
        if (noticeUp_) {
            noticeUp_ = false;
            return WindowAction::Repaint;
        }
        // The first size heard of tears nothing; any change may have
        // (terminals reflow, clear or keep stale cells when they grow).
        return before && *before != size ? WindowAction::Repaint : WindowAction::None;
    }
    // Too small: told again whenever the size changes, so the caller sees
    // how far they still have to go; a report of the same size (a telnet
    // client repeating itself) changes nothing.
    if (before == size && (noticeUp_ || playingSmall_)) return WindowAction::None;
    noticeUp_ = true;
    playingSmall_ = false;
    return WindowAction::ShowNotice;
}

WindowAction CallerWindow::playAnyway() {
    if (!noticeUp_) return WindowAction::None;
    noticeUp_ = false;
    playingSmall_ = true;
    return WindowAction::Repaint;
}

}  // namespace zorvane::door
