// The refresh. The files are small and few, so they are made in memory
// first; the writing is one atomic replace each, the directory synced once
// at the end.
#include "bulletin/bulletin_writer.h"

#include <cerrno>
#include <cstring>
#include <ctime>

#include "bulletin/ansi_bulletin.h"
#include "bulletin/bulletin_settings.h"
#include "bulletin/text_bulletins.h"
#include "files/file_names.h"
#include "host/atomic_replace.h"
#include "host/file_lock.h"
#include "host/safe_open.h"
#include "host/version.h"
#include "league/league_settings.h"

namespace zorvane::door {

namespace {

std::string logLine(const std::string& text) {
    return kLogPrefix + text;
}

void addFault(std::string& fault, const std::string& text) {
    if (fault.empty()) fault = text;
}

bool readScoreTable(const std::string& dataDir, ScoreTable& table, std::string& fault) {
    const std::string path = scoreFilePath(dataDir);
    std::vector<uint8_t> bytes;
    const int error = readWholeFile(path, bytes, ScoreTable::kFileSize);
    if (error == ENOENT) {
        // What the first visit will make.
        table = defaultScoreTable();
        return true;
    }
    if (error != 0) {
        addFault(fault, "cannot read " + path + " (" + sharedFileError(error) + ")");
        return false;
    }
    table = parseScoreTable(bytes.data(), bytes.size());
    return true;
}

bool readLeague(const std::string& dataDir, LeagueTable& table, std::string& fault) {
    const std::string path = leagueTablePath(dataDir);
    const int error = loadLeagueTable(path, table);
    if (error == ENOENT) {
        // No import has run yet: the league is shown empty, as its page is.
        table = LeagueTable{};
        return true;
    }
    if (error != 0) {
        addFault(fault, "cannot read " + path + " (" +
                            (error == EBADMSG ? "not a league table" : sharedFileError(error)) +
                            ")");
        return false;
    }
    return true;
}

bool readBbsTables(const std::string& dataDir, BbsTables& tables, std::string& fault) {
    const std::string path = bbsTablesPath(dataDir);
    const int error = loadBbsTables(path, tables);
    if (error == ENOENT) return true;  // no door server, or no score yet
    if (error != 0) {
        addFault(fault,
                 "cannot read " + path + " (" +
                     (error == EBADMSG ? "not a table of BBS scores" : sharedFileError(error)) +
                     ")");
        return false;
    }
    return true;
}

}  // namespace

std::vector<BulletinFile> bulletinFiles(const BulletinTable& table, std::string_view date) {
    return {{"ans", ansiBulletin(table, date)},
            {"txt", plainBulletin(table)},
            {"html", htmlBulletin(table)},
            {"json", jsonBulletin(table)}};
}

std::vector<BulletinTable> bulletinTables(const std::string& moduleDir, const std::string& dataDir,
                                          std::string& fault) {
    std::vector<BulletinTable> tables;
    ScoreTable scores;
    if (readScoreTable(dataDir, scores, fault)) tables.push_back(scoreBulletin(scores));
    BbsTables bbses;
    if (readBbsTables(dataDir, bbses, fault))
        for (const BbsTable& table : bbses.tables) tables.push_back(bbsBulletin(table));
    // A league has a page, and so a bulletin, only when its settings read
    // as one.
    LeagueSettings settings;
    std::string notALeague;
    LeagueTable league;
    if (readLeagueSettings(leagueSettingsPath(moduleDir), settings, notALeague) &&
        readLeague(dataDir, league, fault)) {
        tables.push_back(leagueBulletin(league));
        if (league.league.empty()) tables.back().title = settings.league;
    }
    return tables;
}

std::string bulletinDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char date[16];
    std::strftime(date, sizeof date, "%Y%m%d", &local);
    return date;
}

BulletinOutcome writeBulletins(const std::string& moduleDir, const std::string& dataDir,
                               const std::string& directory, std::string_view date) {
    BulletinOutcome outcome;
    FileLock lock(scoreLockPath(dataDir));
    if (!lock.held()) {
        outcome.fault =
            "cannot lock " + scoreLockPath(dataDir) + " (" + sharedFileError(lock.error()) + ")";
        return outcome;
    }
    std::string lastWritten;
    for (const BulletinTable& table : bulletinTables(moduleDir, dataDir, outcome.fault)) {
        for (const BulletinFile& file : bulletinFiles(table, date)) {
            const std::string path = directory + table.stem + "." + file.extension;
            const int error = replaceAtomically(path, file.content.data(), file.content.size(),
                                                nullptr, DirectorySync::Later);
            if (error == 0) {
                ++outcome.written;
                lastWritten = path;
                continue;
            }
            ++outcome.failed;
            addFault(outcome.fault, "cannot write " + path + " (" + sharedFileError(error) + ")");
        }
    }
    if (!lastWritten.empty()) syncDirectoryOf(lastWritten);
    return outcome;
}

void refreshBulletins(const std::string& moduleDir, const std::string& dataDir,
                      const std::function<void(std::string_view)>& log) {
    const BulletinSettings settings = readBulletinSettings(moduleDir);
    if (!settings.fault.empty()) {
        log(logLine(settings.fault + "; the bulletins are not written"));
        return;
    }
    if (!settings.directory) return;
    const BulletinOutcome outcome = writeBulletins(moduleDir, dataDir, *settings.directory);
    if (outcome.fault.empty()) return;
    std::string line = "Bulletins: " + outcome.fault;
    if (outcome.failed > 0)
        line += "; " + std::to_string(outcome.failed) + " of " +
                std::to_string(outcome.failed + outcome.written) + " files are left as they were";
    else if (outcome.written == 0)
        line += "; the bulletins are left as they were";
    log(logLine(line));
}

}  // namespace zorvane::door
