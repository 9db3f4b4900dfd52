// The output stage: the screen writer's bytes and the few that bypass it.
#include "visit/door_output.h"

#include <string>

#include "host/screen_model.h"

namespace zorvane::door {

namespace {

// The title as an xterm window-title sequence. Only printable ASCII goes in:
// a control byte would end the sequence early and let the text speak to
// the terminal itself.
std::string titleSequence(std::string_view title) {
    std::string out = "\x1b]2;";
    for (char c : title) {
        auto b = static_cast<unsigned char>(c);
        out.push_back(b >= 0x20 && b < 0x7F ? c : '?');
    }
    out.push_back('\a');
    return out;
}

}  // namespace

DoorOutput::DoorOutput(Connection& line, Encoding encoding, bool ansi, bool localTerminal)
    : line_(line), writer_(encoding, ansi), localTerminal_(localTerminal) {}

void DoorOutput::put(uint8_t ch) {
    writer_.put(ch);
    dirty_ = true;
}

void DoorOutput::write(std::string_view text) {
    for (char c : text) writer_.put(static_cast<uint8_t>(c));
    dirty_ = true;
}

void DoorOutput::setColour(uint8_t attr) {
    writer_.setColour(attr);
    dirty_ = true;
}

void DoorOutput::gotoXY(int x, int y) {
    writer_.gotoXY(x, y);
    dirty_ = true;
}

void DoorOutput::clearToEol() {
    writer_.clearToEol();
    dirty_ = true;
}

void DoorOutput::send(std::string_view bytes) {
    if (!bytes.empty()) line_.writeAll(bytes);
}

void DoorOutput::flush() {
    if (!dirty_ || held_) return;
    dirty_ = false;
    send(writer_.render());
}

void DoorOutput::finish() {
    dirty_ = false;
    if (held_) {
        // The game's screen would tear in the small window: only the
        // terminal's own colours come back.
        if (writer_.ansi()) send("\x1b[0m");
        return;
    }
    send(writer_.release());
    // The visit ended on the door's own notice on the last row: the BBS's
    // next words start on a line of their own, not after the notice.
    if (endedByNotice_) send("\r\n");
}

void DoorOutput::writeDirect(std::string_view bytes) {
    flush();
    send(bytes);
}

void DoorOutput::showNotice(std::string_view text, bool last) {
    // The last notice of a visit is shown under the too-small notice too:
    // the caller must see why the line goes quiet. It goes there as plain
    // text, below that notice, and the game's screen is not painted into
    // the small window first.
    if (last && held_) {
        send("\r\n" + std::string(text) + "\r\n");
        return;
    }
    const ScreenModel& shown = writer_.model();
    const int x = shown.cursorX(), y = shown.cursorY();
    const uint8_t colour = shown.colour();
    writer_.gotoXY(1, ScreenModel::kRows);
    writer_.setColour(0x07);
    writer_.clearToEol();
    for (char c : text) writer_.put(static_cast<uint8_t>(c));
    // The visit goes on under a warning: the module's output continues
    // where it left off. After the last one the cursor stays below it.
    if (!last) {
        writer_.gotoXY(x, y);
        writer_.setColour(colour);
    }
    endedByNotice_ = last;
    dirty_ = true;
    flush();
}

void DoorOutput::setWindowTitle(std::string_view title) {
    if (localTerminal_) writeDirect(titleSequence(title));
}

void DoorOutput::holdForNotice(std::string_view notice) {
    flush();
    if (writer_.ansi()) {
        held_ = true;
        writer_.invalidate();
        // Clear and home (ANSI.SYS knows both): the notice stands alone.
        send("\x1b[2J\x1b[H");
    }
    send(notice);
}

void DoorOutput::repaint() {
    if (!writer_.ansi()) return;
    held_ = false;
    writer_.invalidate();
    dirty_ = true;
    flush();
}

}  // namespace zorvane::door
