// The stored texts of the machine screen: the cabinet, the menu bar, the
// five items' highlighted and plain texts, and the display window's texts.
#pragma once

namespace zorvane {

inline constexpr int kMachineScreenStrings = 19;
// Written in order from the top after a screen clear; rows 1 to 21.
extern const char* const kMachineScreen[kMachineScreenStrings];
// Row 20 as redrawn after a notice: the screen's row-20 string less its "\n".
extern const char* const kMenuBarText;

struct MenuItemText {
    int column;               // on row 20; both texts start here
    const char* highlighted;  // the name framed by white infinity signs
    const char* plain;        // the name as the menu bar shows it
    const char* display;      // at (12, 5); null for Quit, whose text is the score
};
// Indexed by MenuItem, 1 (Play) to 5 (Quit); index 0 unused.
extern const MenuItemText kMenuItems[6];

// The display window's texts, each 15 columns wide. The score label is
// followed by the count, "%5i ", in the white it leaves.
extern const char* const kProductText;
extern const char* const kMakerText;
extern const char* const kScoreLabel;

}  // namespace zorvane
