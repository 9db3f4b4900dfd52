// Reading the drop file the BBS writes for the door: DOOR32.SYS, DOOR.SYS
// (52- and 31-line forms), DORINFOn.DEF and WWIV's CHAIN.TXT, however the
// BBS wrote it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zorvane::door {

struct DropFile {
    std::string format;  // "DOOR32.SYS", "DOOR.SYS", "DORINFO", "CHAIN.TXT"
    // Never both empty; when the file holds only one, both carry it. Each
    // is cleaned as every caller's name is (host/caller_name.h).
    std::string realName, alias;
    bool ansi = true;
    std::optional<int> node;
    std::optional<int> minutesLeft;  // never negative
    std::optional<int> commType;     // DOOR32.SYS line 1
    std::optional<int> commHandle;   // DOOR32.SYS line 2
    // What the reader took on trust from the BBS's own line (WWIV's
    // DOOR32.SYS time left in seconds), for the log; empty when nothing.
    std::string timeNote;
};

// path: a file (found regardless of the case of its name), or a directory
// searched for door32.sys / door.sys / dorinfo*.def / chain.txt (names
// matched regardless of case; DOOR32.SYS first, then DOOR.SYS, then
// DORINFOn.DEF for nodeHint when there is one, else the lowest, then
// CHAIN.TXT). Returns nullopt and a one-line message in `error` when nothing
// readable that is a drop file is found.
std::optional<DropFile> readDropFile(const std::string& path, std::string& error,
                                     std::optional<int> nodeHint = std::nullopt);

// The parsers of the file's text, one per format.
std::optional<DropFile> parseDoor32Sys(std::string_view content, std::string& error);
std::optional<DropFile> parseDoorSys(std::string_view content, std::string& error);
std::optional<DropFile> parseDorinfo(std::string_view content, std::string& error);
std::optional<DropFile> parseChainTxt(std::string_view content, std::string& error);
// Any of the four, told apart by the content (a file whose name says
// nothing).
std::optional<DropFile> parseAnyDropFile(std::string_view content, std::string& error);

}  // namespace zorvane::door
