// A whole screen as one string: every cell's character and attribute, the
// cursor and the colour, so two screens compare in one assertion and a
// difference anywhere shows.
#pragma once

#include <string>

#include "host/screen_model.h"

namespace zorvane::testing {

inline std::string screenLook(const ScreenModel& s) {
    std::string out;
    for (int y = 1; y <= ScreenModel::kRows; ++y) {
        out += s.text(y) + "|";
        for (int x = 1; x <= ScreenModel::kColumns; ++x)
            out += std::to_string(s.at(x, y).attr) + ",";
        out += "\n";
    }
    return out + "cursor " + std::to_string(s.cursorX()) + "," + std::to_string(s.cursorY()) +
           " colour " + std::to_string(s.colour());
}

}  // namespace zorvane::testing
