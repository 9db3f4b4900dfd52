// ZORVANE.BBS beside ZORVANE.SCO: a door server's ten best of each member
// BBS. ZORVANE.SCO stays the overall table, as every reader of it knows it;
// this file is text, written under the same lock (ZORVANE.LCK) and replaced
// whole the same way.
//
//   Zorvane BBS tables
//   Bbs: ABC Anna's Board
//   Entry: ABC 120 Anna Berg
//
// Each member's "Bbs:" line, then its entries best first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_names.h"
#include "host/host.h"

namespace zorvane {

inline constexpr std::size_t kBbsTablePlaces = 10;
inline constexpr std::size_t kMaxBbsTables = 256;
inline constexpr std::size_t kMaxBbsTagLength = 8;
inline constexpr std::size_t kMaxBbsTableName = 40;
// The score table's name field, less its NUL.
inline constexpr std::size_t kMaxBbsEntryName = 49;
inline constexpr std::size_t kMaxBbsFileSize = 256 * 1024;

struct BbsEntry {
    std::string name;
    int16_t score = 0;
    bool operator==(const BbsEntry&) const = default;
};

struct BbsTable {
    std::string tag;             // letters and digits, upper case
    std::string name;            // the member's name when its last score was recorded
    std::vector<BbsEntry> best;  // at most ten, best first
    bool operator==(const BbsTable&) const = default;
};

struct BbsTables {
    std::vector<BbsTable> tables;
    // nullptr when the BBS has no table yet.
    const BbsTable* find(std::string_view tag) const;
    BbsTable& findOrAdd(std::string_view tag);
};

// False when content is not such a file: a bad line, an entry of a BBS
// without its Bbs: line, more than ten entries of one BBS, or out of order.
bool parseBbsTables(std::string_view content, BbsTables& out);
std::string serialiseBbsTables(const BbsTables& tables);

// Places score under name as the overall table does (ties go above); the
// index, or kBbsTablePlaces when it places nowhere.
std::size_t placeBbsScore(BbsTable& table, std::string_view name, int16_t score);

// A table's file read: 0, ENOENT when there is none yet, EBADMSG when it
// is not a table of BBS scores, or another errno value.
int loadBbsTables(const std::string& path, BbsTables& out);

// Enters score in the caller's BBS's table, the caller holding ZORVANE.LCK;
// logs a fault and leaves a damaged file as it is. No member BBS: nothing.
// True when the file was replaced: its directory is then the caller's to
// sync (syncDirectoryOf), once it has let the lock go.
bool recordBbsScore(Host& host, std::string_view name, int16_t score);

// The same for the scores of callers who quit together, in queue order, in
// one rewrite; host is the node that holds the lock, whose log is told.
struct BbsScore {
    std::string tag, bbsName, name;
    int16_t score = 0;
};
bool recordBbsScores(Host& host, const std::vector<BbsScore>& scores);

}  // namespace zorvane
