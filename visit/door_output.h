// The door host's output stage: the module's drawing goes into the screen
// writer, and out to the caller in one write per screen, when the host is
// about to wait. Also the bottom-row notices, the bell and the window
// title, which go around the module's cursor and colour. Once the line is
// gone, the line itself writes nothing more (see WatchedLine).
#pragma once

#include <cstdint>
#include <string_view>

#include "line/connection.h"
#include "line/encoding.h"
#include "visit/screen_writer.h"

namespace zorvane::door {

class DoorOutput {
  public:
    // localTerminal: the caller sits at this very terminal, so the window
    // title may be set.
    DoorOutput(Connection& line, Encoding encoding, bool ansi, bool localTerminal);

    void put(uint8_t ch);
    void write(std::string_view text);
    void setColour(uint8_t attr);
    void gotoXY(int x, int y);
    void clearToEol();

    // Brings the caller's screen up to date: one write.
    void flush();
    // The last flush of a visit: the screen, then the terminal's own colours.
    void finish();
    // Bytes that are no drawing (a bell, a plain notice), after a flush.
    void writeDirect(std::string_view bytes);
    // One line on the bottom row; unless it is the last of the visit, the
    // module's cursor and colour are put back.
    void showNotice(std::string_view text, bool last);
    // The window title, on the local terminal only.
    void setWindowTitle(std::string_view title);

    // The caller's window became too small: the screen is cleared for the
    // notice, and the module's drawing is held back (kept in the writer's
    // model) until repaint(). A plain caller's screen cannot be cleared or
    // drawn again: the notice follows what is there, and nothing is held.
    void holdForNotice(std::string_view notice);
    // The whole screen again, from the model: after a resize, or when the
    // notice goes. Nothing for a plain caller.
    void repaint();
    bool held() const { return held_; }
    void setEncoding(Encoding encoding) { writer_.setEncoding(encoding); }

    const ScreenWriter& writer() const { return writer_; }

  private:
    void send(std::string_view bytes);

    Connection& line_;
    ScreenWriter writer_;
    bool localTerminal_;
    bool dirty_ = false;
    bool held_ = false;
    bool endedByNotice_ = false;
};

}  // namespace zorvane::door
