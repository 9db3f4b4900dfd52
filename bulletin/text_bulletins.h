// The bulletins that are text rather than a screen: plain 7-bit text for a
// BBS's text menus, one HTML page for a web site, JSON for scripts.
#pragma once

#include <string>

#include "bulletin/bulletin_table.h"

namespace zorvane::door {

// Columns of place, name (35), BBS (29) and score, lines ending in CR LF.
std::string plainBulletin(const BulletinTable& table);
// One self-contained HTML5 page: a table with a caption, column and row
// headers, its own CSS, readable from a phone's width up.
std::string htmlBulletin(const BulletinTable& table);
// {"table", "title", "places": [{"place", "name", ["bbs",] "score"}]}
std::string jsonBulletin(const BulletinTable& table);

}  // namespace zorvane::door
