// A symbolic link where a shared file goes: one the sysop made on purpose
// (two BBSes sharing one table) is followed; one another account could have
// planted, or could swap for its own, is not.
#pragma once

#include <string>

namespace zorvane {

struct LinkJudgement {
    enum Verdict {
        NoLink,    // path is no link (or is missing): use it as it is
        Followed,  // the sysop's link: use target
        Refused,   // left alone, for the reason why
    } verdict = NoLink;
    std::string target;    // the file the link leads to, with no link left in its path
    const char* why = "";  // Refused: in a few words for the log
};

// Follows path when it is a link that the door's own account or root made,
// in a folder that belongs to either of them and that no other account can
// write (so none can swap the link), leading to a regular file of either of
// them in such a folder (so none can swap the file, or the temporary a
// rewrite puts beside it). Any other link is refused.
LinkJudgement judgeLink(const std::string& path);

}  // namespace zorvane
