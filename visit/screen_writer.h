// The door host's output stage: the screen the caller should see, a shadow of
// what the caller's terminal shows, and the bytes that bring one to the other.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "host/screen_model.h"
#include "line/encoding.h"

namespace zorvane::door {

class ScreenWriter {
  public:
    // ansi=false: plain text, no escape sequences at all.
    ScreenWriter(Encoding encoding, bool ansi);

    // The module's byte: "\n" CR LF, "\r", "\f" clear and home, else a cell.
    void put(uint8_t ch);
    void setColour(uint8_t attr);
    // Columns and rows from 1, clamped to 80 x 24.
    void gotoXY(int x, int y);
    void clearToEol();

    // The bytes that bring the caller's terminal up to date (cells, colour,
    // cursor); empty when nothing changed.
    std::string render();
    // What the caller should be seeing.
    const ScreenModel& model() const { return model_; }
    // Forget what the terminal shows: the next render redraws everything.
    void invalidate();
    // The caller's character set, once the terminal has been asked; the
    // cells drawn from then on go in it.
    void setEncoding(Encoding encoding) { encoding_ = encoding; }
    bool ansi() const { return ansi_; }
    // The bytes that give the terminal its own default colours back at the
    // end of a visit, so the BBS or the shell after the game does not go on
    // in the game's last colour; empty without ANSI or when nothing was drawn.
    std::string release();

  private:
    static constexpr int kColumns = ScreenModel::kColumns;
    static constexpr int kRows = ScreenModel::kRows;
    using Rows = std::array<std::array<Cell, kColumns>, kRows>;

    Cell& shadow(int x, int y) { return shadow_[y - 1][x - 1]; }
    bool clearPays() const;
    void clearTerminal(std::string& out);
    void scrollTerminal(int lines, std::string& out);
    void drawRow(int y, std::string& out);
    void drawCell(int x, int y, std::string& out);
    void eraseTail(int x, int y, std::string& out);
    void moveTo(int x, int y, std::string& out);
    bool fillGap(int x, std::string& out);
    void useAttribute(const Cell& wanted, std::string& out);

    Encoding encoding_;
    bool ansi_;
    ScreenModel model_;
    std::string plain_;  // plain mode: the text not yet rendered

    // What the terminal shows. Unknown contents are redrawn from a clear.
    Rows shadow_{};
    bool contentsKnown_ = false;
    bool cursorKnown_ = false;
    int cursorX_ = 1, cursorY_ = 1;
    std::optional<uint8_t> attr_;
    // Since the last render: a "\f", and scrolls after it.
    bool cleared_ = false;
    int scrolls_ = 0;
};

}  // namespace zorvane::door
