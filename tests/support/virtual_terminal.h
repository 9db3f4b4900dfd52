// libvterm, a terminal emulator none of us wrote, as the tests read it: bytes
// go in, cells, rows, the cursor and the bells come out. Rows and columns
// count from 1; a cell's character is UTF-8, a blank for an empty cell.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

struct VTerm;
struct VTermScreen;

namespace zorvane::testing {

struct ScreenCell {
    std::string ch;  // UTF-8; a blank for an empty cell
    int fg = -1;     // palette index 0-15, or -1 for the default colour
    int bg = -1;
    bool bold = false;
    bool blink = false;
};

class VirtualTerminal {
  public:
    // utf8=false: one cell per byte, as a terminal set to an 8-bit charset.
    explicit VirtualTerminal(int rows = 24, int cols = 80, bool utf8 = true);
    ~VirtualTerminal();
    VirtualTerminal(const VirtualTerminal&) = delete;
    VirtualTerminal& operator=(const VirtualTerminal&) = delete;

    void feed(std::string_view bytes);
    // What the terminal said back (cursor-position reports) since the last call.
    std::string takeReplies();
    // A new size, as a window resized by its user.
    void resize(int rows, int cols);

    ScreenCell cell(int x, int y) const;
    // count cells from column x of row y, as UTF-8.
    std::string cells(int x, int y, int count) const;
    std::string row(int y) const;
    std::string screenText() const;  // all rows, '\n' after each
    // Where text stands, matched cell by cell: {x, y}.
    std::optional<std::pair<int, int>> find(std::string_view text) const;
    // Whether any row holds text.
    bool shows(std::string_view text) const;
    std::pair<int, int> cursor() const;  // {x, y}
    int bells() const { return bells_; }

  private:
    static int onBell(void* user);
    static void onOutput(const char* bytes, std::size_t len, void* user);

    int rows_, cols_;
    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
    int bells_ = 0;
    std::string replies_;
};

}  // namespace zorvane::testing
