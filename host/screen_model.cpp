#include "host/screen_model.h"

#include <algorithm>

namespace zorvane {

void ScreenModel::put(uint8_t ch) {
    switch (ch) {
        case '\n':
            x_ = 1;
            lineFeed();
            return;
        case '\r':
            x_ = 1;
            return;
        case '\f':
            clear();
            ++clears_;
            return;
        default:
            break;
    }
    cells_[y_ - 1][x_ - 1] = Cell{ch, colour_};
    if (++x_ > kColumns) {
        x_ = 1;
        lineFeed();
    }
}

void ScreenModel::lineFeed() {
    if (y_ < kRows) {
        ++y_;
        return;
    }
    std::move(cells_.begin() + 1, cells_.end(), cells_.begin());
    cells_.back().fill(Cell{' ', colour_});
    ++scrolls_;
}

void ScreenModel::gotoXY(int x, int y) {
    x_ = std::clamp(x, 1, kColumns);
    y_ = std::clamp(y, 1, kRows);
}

void ScreenModel::clearToEol() {
    for (int x = x_; x <= kColumns; ++x) cells_[y_ - 1][x - 1] = Cell{' ', colour_};
}

void ScreenModel::clear() {
    for (auto& row : cells_) row.fill(Cell{' ', 0x07});
    x_ = y_ = 1;
}

std::string ScreenModel::text(int y, int from, int to) const {
    std::string out;
    for (int x = from; x <= to; ++x) out.push_back(static_cast<char>(at(x, y).ch));
    return out;
}

}  // namespace zorvane
