// /proc/<pid>/status as Linux writes it: "Uid:\treal\teffective\tsaved\tfs",
// the same for "Gid:", "Groups:" a list, "CapEff:" a hex mask.
#include "host/process_account.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zorvane {

namespace {

// CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH: either opens a file for reading
// whatever its bits.
constexpr uint64_t kBitsOverride = (uint64_t{1} << 1) | (uint64_t{1} << 2);

}  // namespace

std::optional<ProcessAccount> processAccount(pid_t pid) {
    if (pid <= 0) return std::nullopt;
    char name[64];
    std::snprintf(name, sizeof name, "/proc/%d/status", static_cast<int>(pid));
    FILE* status = std::fopen(name, "re");
    if (status == nullptr) return std::nullopt;
    ProcessAccount account{0, {}, false};
    bool haveUid = false, haveCaps = false;
    char line[1024];
    while (std::fgets(line, sizeof line, status) != nullptr) {
        unsigned long real = 0, effective = 0;
        uint64_t caps = 0;
        if (std::sscanf(line, "Uid: %lu %lu", &real, &effective) == 2) {
            account.uid = static_cast<uid_t>(effective);
            haveUid = true;
        } else if (std::sscanf(line, "Gid: %lu %lu", &real, &effective) == 2) {
            account.gids.push_back(static_cast<gid_t>(effective));
        } else if (std::strncmp(line, "Groups:", 7) == 0) {
            char* rest = line + 7;
            char* end = nullptr;
            for (unsigned long g = std::strtoul(rest, &end, 10); end != rest;
                 g = std::strtoul(rest, &end, 10)) {
                account.gids.push_back(static_cast<gid_t>(g));
                rest = end;
            }
        } else if (std::sscanf(line, "CapEff: %" SCNx64, &caps) == 1) {
            account.overridesBits = (caps & kBitsOverride) != 0;
            haveCaps = true;
        }
    }
    std::fclose(status);
    // Without its capabilities an account is taken to have them all.
    if (!haveCaps) account.overridesBits = true;
    if (!haveUid) return std::nullopt;
    return account;
}

std::optional<uid_t> processOwner(pid_t pid) {
    if (pid <= 0) return std::nullopt;
    char name[32];
    std::snprintf(name, sizeof name, "/proc/%d", static_cast<int>(pid));
    struct stat st {};
    if (::stat(name, &st) != 0) return std::nullopt;
    return st.st_uid;
}

bool shutOutOf(const ProcessAccount& account, const struct stat& file) {
    if (account.uid == 0 || account.overridesBits) return false;
    mode_t bits = file.st_mode & 07;
    if (account.uid == file.st_uid)
        bits = (file.st_mode >> 6) & 07;
    else if (std::find(account.gids.begin(), account.gids.end(), file.st_gid) != account.gids.end())
        bits = (file.st_mode >> 3) & 07;
    return (bits & 06) == 0;
}

}  // namespace zorvane
