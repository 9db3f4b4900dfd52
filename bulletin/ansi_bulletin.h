// The ANSI bulletin: the game's own screen for a table, rows 1 to 22 (the
// title, the places and both rules; not the Enter prompt, which the BBS
// gives after the file), as CP437 bytes and SGR colours for a BBS's
// bulletin menu or an art viewer.
#pragma once

#include <string>
#include <string_view>

#include "bulletin/bulletin_table.h"
#include "host/screen_model.h"

namespace zorvane::door {

inline constexpr int kBulletinRows = 22;

// The rows as lines ending in CR LF, each without its trailing blanks, from
// SGR 0 and a cleared screen to SGR 0 after the last line; then the SAUCE
// record (date CCYYMMDD).
std::string ansiFromScreen(const ScreenModel& screen, std::string_view title,
                           std::string_view date);

// The table's screen, drawn as the game draws it, as an ANSI bulletin.
std::string ansiBulletin(const BulletinTable& table, std::string_view date);

}  // namespace zorvane::door
