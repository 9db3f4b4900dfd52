// ZORVANE.SCO: loading, placing a score and the rewrite. Every node shares
// the file, so the read, place and rewrite of one score hold ZORVANE.LCK,
// and the rewrite replaces the file whole.
#include "files/score_table.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "files/file_names.h"
#include "host/atomic_replace.h"
#include "host/safe_open.h"
#include "host/sysop_link.h"
#include "host/version.h"

namespace zorvane {

namespace {

constexpr const char* kDefaultName = "Ormlecke";
constexpr int kScoresOffset = ScoreTable::kPlaces * ScoreTable::kNameSize;
constexpr std::size_t kMaxNameLength = ScoreTable::kNameSize - 1;

void setName(char (&field)[ScoreTable::kNameSize], std::string_view name) {
    name = name.substr(0, std::min(name.find('\0'), kMaxNameLength));
    std::memset(field, 0, sizeof field);
    std::memcpy(field, name.data(), name.size());
}

std::string_view fieldText(const char* field, std::size_t size) {
    return std::string_view(field, ::strnlen(field, size));
}

}  // namespace

std::string dataDirectory(const Host& host) {
    const SystemConfig& system = host.systemConfig();
    return std::string(fieldText(system.dataDirectory, sizeof system.dataDirectory));
}

ScoreTable defaultScoreTable() {
    ScoreTable table;
    for (auto& name : table.names) setName(name, kDefaultName);
    return table;
}

ScoreTable parseScoreTable(const uint8_t* data, std::size_t size) {
    ScoreFileBytes image{};
    std::memcpy(image.data(), data, std::min(size, image.size()));
    ScoreTable table;
    for (int i = 0; i < ScoreTable::kPlaces; ++i) {
        const char* field = reinterpret_cast<const char*>(image.data()) + i * ScoreTable::kNameSize;
        setName(table.names[i], fieldText(field, kMaxNameLength));
        int at = kScoresOffset + 2 * i;
        table.scores[i] =
            static_cast<int16_t>(static_cast<uint16_t>(image[at] | (image[at + 1] << 8)));
    }
    return table;
}

ScoreFileBytes serialiseScoreTable(const ScoreTable& table) {
    ScoreFileBytes image{};
    for (int i = 0; i < ScoreTable::kPlaces; ++i) {
        std::string_view name = fieldText(table.names[i], kMaxNameLength);
        std::memcpy(image.data() + i * ScoreTable::kNameSize, name.data(), name.size());
        auto bits = static_cast<uint16_t>(table.scores[i]);
        image[kScoresOffset + 2 * i] = static_cast<uint8_t>(bits & 0xFF);
        image[kScoresOffset + 2 * i + 1] = static_cast<uint8_t>(bits >> 8);
    }
    return image;
}

LoadedTable loadScoreFile(Host& host, const std::string& path, bool mayCreate) {
    std::vector<uint8_t> bytes;
    int error = readWholeFile(path, bytes, ScoreTable::kFileSize);
    if ((error == ENOENT || error == ENOTDIR) && !mayCreate) return {defaultScoreTable(), false};
    if (error == ENOENT || error == ENOTDIR) {
        ScoreTable table = defaultScoreTable();
        ScoreFileBytes image = serialiseScoreTable(table);
        int created = createAtomically(path, image.data(), image.size());
        if (created == 0) return {table, true, true};
        if (created != EEXIST) {
            host.hostLog(0, "%sCannot create %s (%s), the scores are not saved", kLogPrefix,
                         path.c_str(), sharedFileError(created));
            return {table, false};
        }
        // Another program made it in the meantime: that one is the table.
        error = readWholeFile(path, bytes, ScoreTable::kFileSize);
    }
    if (error == 0) {
        ScoreTable table = parseScoreTable(bytes.data(), bytes.size());
        ScoreFileBytes image = serialiseScoreTable(table);
        return {table, true, std::equal(bytes.begin(), bytes.end(), image.begin(), image.end())};
    }
    host.hostLog(0, "%sCannot read %s (%s), the file is left as it is", kLogPrefix, path.c_str(),
                 sharedFileError(error));
    return {defaultScoreTable(), false};
}

int placeScore(ScoreTable& table, std::string_view name, int16_t score) {
    int place = 0;
    for (int16_t entry : table.scores)
        if (entry > score) ++place;
    if (place >= ScoreTable::kPlaces) return ScoreTable::kPlaces;
    for (int i = ScoreTable::kPlaces - 2; i >= place; --i) {
        setName(table.names[i + 1], fieldText(table.names[i], ScoreTable::kNameSize));
        table.scores[i + 1] = table.scores[i];
    }
    setName(table.names[place], name);
    table.scores[place] = score;
    return place;
}

std::string_view scoreName(const CurrentUser& user, bool aliasMode) {
    std::string_view alias = fieldText(user.alias, sizeof user.alias);
    if (aliasMode && !alias.empty()) return alias;
    return fieldText(user.realName, sizeof user.realName);
}

std::string scoreFilePath(const Host& host) {
    return scoreFilePath(dataDirectory(host));
}

std::string scoreLockPath(const Host& host) {
    return scoreLockPath(dataDirectory(host));
}

ScoreFileLocation locateScoreFile(Host& host) {
    ScoreFileLocation at{scoreFilePath(host), scoreLockPath(host)};
    const LinkJudgement link = judgeLink(at.path);
    switch (link.verdict) {
        case LinkJudgement::NoLink:
            break;
        case LinkJudgement::Followed:
            host.hostLogOnce(0, "%s%s is the sysop's link to %s: the scores are kept there",
                             kLogPrefix, at.path.c_str(), link.target.c_str());
            at.lockPath = scoreLockPath(link.target.substr(0, link.target.rfind('/') + 1));
            at.path = link.target;
            break;
        case LinkJudgement::Refused:
            host.hostLogOnce(0, "%sCannot read %s (%s: %s), the file is left as it is", kLogPrefix,
                             at.path.c_str(), sharedFileError(ELOOP), link.why);
            at.refused = true;
            break;
    }
    return at;
}

int saveScoreTable(const std::string& path, const ScoreTable& table, bool* inPlace,
                   DirectorySync sync) {
    ScoreFileBytes image = serialiseScoreTable(table);
    return replaceAtomically(path, image.data(), image.size(), inPlace, sync);
}

}  // namespace zorvane
