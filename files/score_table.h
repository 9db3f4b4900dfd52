// The ten best scores, shared by every node in ZORVANE.SCO (520 bytes: ten
// 50-byte names, then ten 16-bit little-endian scores).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "files/machine_config.h"
#include "host/atomic_replace.h"
#include "host/host.h"

namespace zorvane {

struct ScoreTable {
    static constexpr int kPlaces = 10;
    static constexpr int kNameSize = 50;
    static constexpr int kFileSize = 520;
    // Every name ends in a NUL inside its field, zeros after it.
    char names[kPlaces][kNameSize] = {};
    int16_t scores[kPlaces] = {};
};

using ScoreFileBytes = std::array<uint8_t, ScoreTable::kFileSize>;

// Ten "Ormlecke" entries scoring 0.
ScoreTable defaultScoreTable();
// Reads as much of a table as size covers; the rest are empty entries. A
// name without a NUL in its field is taken as its first 49 characters.
ScoreTable parseScoreTable(const uint8_t* data, std::size_t size);
ScoreFileBytes serialiseScoreTable(const ScoreTable& table);

// The index (0-9) the score was placed at, or 10 when it ranks below all
// ten and the table is unchanged. Ties go above; the name is cut to 49.
int placeScore(ScoreTable& table, std::string_view name, int16_t score);
// The alias when aliasMode is on and the alias is not empty, else the real
// name; neither is read past its field.
std::string_view scoreName(const CurrentUser& user, bool aliasMode);

// The game's way to the data directory's tables, the league's too: the
// directory as the host names it, and the lock every reader and writer of
// them holds.
std::string dataDirectory(const Host& host);
std::string scoreFilePath(const Host& host);
std::string scoreLockPath(const Host& host);

// Where the game keeps its scores: ZORVANE.SCO of the data directory and
// the lock beside it; or, where the sysop linked that file to another
// BBS's table on purpose (see judgeLink), the table the link leads to and
// the lock beside that one, so the nodes of both BBSes take one lock. A
// link is told in one log line a visit, followed or refused; a refused one
// leaves the default table, written nowhere.
struct ScoreFileLocation {
    std::string path, lockPath;
    bool refused = false;
};
ScoreFileLocation locateScoreFile(Host& host);

// The rewrite: 0 or an errno value; the file is replaced whole or not at
// all. With inPlace given (the caller holds the lock), a directory that
// takes no new file has it rewritten in place, and *inPlace says so.
int saveScoreTable(const std::string& path, const ScoreTable& table, bool* inPlace = nullptr,
                   DirectorySync sync = DirectorySync::Now);

struct LoadedTable {
    ScoreTable table;
    // False when the file must not or cannot be written: it exists but
    // cannot be read, or it could not be created.
    bool writable;
    // The file holds exactly what a rewrite of this table would write.
    bool asWritten = false;
};
// Reads the table at path, creating it with the default entries when it is
// missing and mayCreate (the caller holds the lock); a fault is logged and
// leaves the default table, not writable.
LoadedTable loadScoreFile(Host& host, const std::string& path, bool mayCreate = true);

}  // namespace zorvane
