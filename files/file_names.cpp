// Where each of the door's files lives.
#include "files/file_names.h"

namespace zorvane {

namespace {

std::string in(std::string_view directory, std::string_view name) {
    return std::string(directory).append(name);
}

}  // namespace

std::string settingsPath(std::string_view moduleDirectory) {
    return in(moduleDirectory, "ZORVANE.INI");
}

std::string nodeActivityPath(std::string_view moduleDirectory) {
    return in(moduleDirectory, "VOROVU.ON");
}

std::string activityLogPath(std::string_view moduleDirectory) {
    return in(moduleDirectory, "ZORVANE.LOG");
}

std::string leagueSettingsPath(std::string_view moduleDirectory) {
    return in(moduleDirectory, "LEAGUE.INI");
}

std::string memberListPath(std::string_view moduleDirectory) {
    return in(moduleDirectory, "MEMBERS.INI");
}

std::string refusalRecordPath(std::string_view moduleDirectory) {
    return in(moduleDirectory, "ZORVANE.REF");
}

std::string refusalLockPath(std::string_view moduleDirectory) {
    return in(moduleDirectory, "ZORVANE.REF.LCK");
}

std::string bulletinSettingsPath(std::string_view moduleDirectory) {
    return in(moduleDirectory, "BULLETIN.INI");
}

std::string scoreFilePath(std::string_view dataDirectory) {
    return in(dataDirectory, "ZORVANE.SCO");
}

std::string scoreLockPath(std::string_view dataDirectory) {
    return in(dataDirectory, "ZORVANE.LCK");
}

std::string leagueTablePath(std::string_view dataDirectory) {
    return in(dataDirectory, "ZORVANE.LEA");
}

std::string scoreBackupPath(std::string_view dataDirectory) {
    return scoreFilePath(dataDirectory) + ".bak";
}

std::string bbsTablesPath(std::string_view dataDirectory) {
    return in(dataDirectory, "ZORVANE.BBS");
}

std::string scoreQueuePath(std::string_view dataDirectory) {
    return in(dataDirectory, "ZORVANE.SCQ");
}

std::string nodeLockPath(std::string_view moduleDirectory, int node) {
    return in(moduleDirectory, "ZORVANE.N" + std::to_string(node) + ".LCK");
}

std::string nodeHintPath(std::string_view moduleDirectory) {
    return in(moduleDirectory, "ZORVANE.NXT.LCK");
}

}  // namespace zorvane
