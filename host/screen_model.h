// The 80 x 24 screen as the module's output operations define it: cells of
// character and attribute, a cursor, the current colour. Both hosts apply the
// module's calls to one of these: the test host to assert on, the door host
// to know what the caller should be seeing.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace zorvane {

struct Cell {
    uint8_t ch = ' ';
    uint8_t attr = 0x07;
    bool operator==(const Cell&) const = default;
};

class ScreenModel {
  public:
    static constexpr int kColumns = 80;
    static constexpr int kRows = 24;

    ScreenModel() { clear(); }

    // One byte of output: "\n" is CR LF, "\r" goes to column 1, "\f" clears
    // and homes; any other byte is a character cell. Writing column 80 moves
    // the cursor to column 1 of the next row at once; below row 24 the
    // screen scrolls.
    void put(uint8_t ch);
    void setColour(uint8_t attr) { colour_ = attr; }
    // Columns and rows from 1; values outside the screen are clamped.
    void gotoXY(int x, int y);
    void clearToEol();
    void clear();

    const Cell& at(int x, int y) const { return cells_[y - 1][x - 1]; }
    int cursorX() const { return x_; }
    int cursorY() const { return y_; }
    uint8_t colour() const { return colour_; }
    // How many times the screen scrolled up, and was cleared, so far.
    int scrolls() const { return scrolls_; }
    int clears() const { return clears_; }

    // The characters of columns from..to of a row, as bytes.
    std::string text(int y, int from = 1, int to = kColumns) const;

  private:
    void lineFeed();

    std::array<std::array<Cell, kColumns>, kRows> cells_;
    int x_ = 1, y_ = 1;
    uint8_t colour_ = 0x07;
    int scrolls_ = 0;
    int clears_ = 0;
};

}  // namespace zorvane
