// The door's files, each name spelled here once. A directory given ends in
// '/' (as the options and the BBS's records give it), so a path is the
// directory and the name.
#pragma once

#include <string>
#include <string_view>

namespace zorvane {

// In the module directory: the sysop's settings, the nodes' activity
// slots, the activity log, and the league settings (which set a league up
// when they read as one).
std::string settingsPath(std::string_view moduleDirectory);
std::string nodeActivityPath(std::string_view moduleDirectory);
std::string activityLogPath(std::string_view moduleDirectory);
std::string leagueSettingsPath(std::string_view moduleDirectory);
// A door server's: its member BBSes, and the addresses it refused lately
// with the lock their updates hold.
std::string memberListPath(std::string_view moduleDirectory);
std::string refusalRecordPath(std::string_view moduleDirectory);
std::string refusalLockPath(std::string_view moduleDirectory);
// Where the score bulletins go, when the sysop wants them.
std::string bulletinSettingsPath(std::string_view moduleDirectory);

// In the data directory: the high-score table, the lock that every reader
// and writer of the directory's tables holds, the league table, and the
// copy --reset-scores keeps.
std::string scoreFilePath(std::string_view dataDirectory);
std::string scoreLockPath(std::string_view dataDirectory);
std::string leagueTablePath(std::string_view dataDirectory);
std::string scoreBackupPath(std::string_view dataDirectory);
// A door server's ten best of each member BBS, beside the overall table.
std::string bbsTablesPath(std::string_view dataDirectory);
// The folder where callers who find the lock taken queue their scores for
// its holder (no closing '/').
std::string scoreQueuePath(std::string_view dataDirectory);

// Node n's lock for --node auto, in the module directory.
std::string nodeLockPath(std::string_view moduleDirectory, int node);
// The lowest node that may be free, for --node auto to start at, and the
// lock that guards it.
std::string nodeHintPath(std::string_view moduleDirectory);

}  // namespace zorvane
