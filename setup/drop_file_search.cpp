// Finding the drop file: a path to it, or a directory to search, and the
// format told by the name or, failing that, by the content.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <tuple>
#include <vector>

#include "setup/drop_file.h"

namespace zorvane::door {

namespace {

// More than any drop file needs (a DOOR.SYS conference list included); the
// cap keeps a wrong path to a huge file from being read whole.
constexpr std::size_t kMaxFileBytes = 1 << 20;

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return lower(x) == lower(y); });
}

bool fail(std::string& error, std::string message) {
    error = std::move(message);
    return false;
}

// In the order of preference when a directory holds more than one.
enum class Kind { Door32, DoorSys, Dorinfo, Chain, Unknown };

struct Named {
    Kind kind = Kind::Unknown;
    std::optional<int> node;  // DORINFOn.DEF: n as a digit, or A for 10 on
};

Named classify(std::string_view fileName) {
    if (equalsIgnoringCase(fileName, "door32.sys")) return {Kind::Door32, {}};
    if (equalsIgnoringCase(fileName, "door.sys")) return {Kind::DoorSys, {}};
    if (equalsIgnoringCase(fileName, "dorinfo.def")) return {Kind::Dorinfo, {}};
    if (equalsIgnoringCase(fileName, "chain.txt")) return {Kind::Chain, {}};
    if (fileName.size() == 12 && equalsIgnoringCase(fileName.substr(0, 7), "dorinfo") &&
        equalsIgnoringCase(fileName.substr(8), ".def")) {
        const char c = lower(fileName[7]);
        if (c >= '0' && c <= '9') return {Kind::Dorinfo, c - '0'};
        if (c >= 'a' && c <= 'z') return {Kind::Dorinfo, 10 + (c - 'a')};
    }
    return {};
}

bool readFile(const std::string& path, std::string& content, std::string& error) {
    // O_NONBLOCK: a FIFO given by mistake must not hang the door on open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fail(error, "cannot read drop file " + path + ": " + std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(error, "cannot read drop file " + path + ": not a regular file");
    }
    content.clear();
    char buffer[8192];
    while (content.size() < kMaxFileBytes) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            const int saved = errno;
            ::close(fd);
            return fail(error, "cannot read drop file " + path + ": " + std::strerror(saved));
        }
        if (got == 0) break;
        content.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return true;
}

std::optional<DropFile> readOne(const std::string& path, const Named& named, std::string& error) {
    std::string content;
    if (!readFile(path, content, error)) return std::nullopt;
    std::optional<DropFile> drop;
    switch (named.kind) {
        case Kind::Door32:
            drop = parseDoor32Sys(content, error);
            break;
        case Kind::DoorSys:
            drop = parseDoorSys(content, error);
            break;
        case Kind::Dorinfo:
            drop = parseDorinfo(content, error);
            break;
        case Kind::Chain:
            drop = parseChainTxt(content, error);
            break;
        case Kind::Unknown:
            drop = parseAnyDropFile(content, error);
            break;
    }
    if (!drop) {
        error = path + ": " + error;
        return std::nullopt;
    }
    if (named.kind == Kind::Dorinfo) drop->node = named.node;
    return drop;
}

// The names in dir, without . and ..; 0, or the errno that stopped the
// listing. Plain readdir: std::filesystem would pull the locale machinery
// into every start of the program for one directory listing.
int listDirectory(const std::string& dir, std::vector<std::string>& names) {
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return errno;
    errno = 0;
    while (const dirent* entry = ::readdir(d)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
        errno = 0;
    }
    const int err = errno;
    ::closedir(d);
    return err;
}

std::string joinPath(const std::string& dir, const std::string& name) {
    return !dir.empty() && dir.back() == '/' ? dir + name : dir + "/" + name;
}

std::string baseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::optional<DropFile> searchDirectory(const std::string& dir, std::string& error,
                                        std::optional<int> nodeHint) {
    struct Candidate {
        std::string path;
        Named named;
    };
    std::vector<Candidate> found;
    std::vector<std::string> names;
    if (int err = listDirectory(dir, names); err != 0) {
        error = "cannot read drop-file directory " + dir + ": " + std::strerror(err);
        return std::nullopt;
    }
    for (const std::string& name : names) {
        const Named named = classify(name);
        if (named.kind != Kind::Unknown) found.push_back({joinPath(dir, name), named});
    }
    // DOOR32.SYS, DOOR.SYS, this node's DORINFO, then DORINFO by node (a
    // DORINFO.DEF without a number last), then CHAIN.TXT; the name settles
    // case twins.
    const auto rank = [&](const Candidate& c) {
        const int kind = static_cast<int>(c.named.kind);
        const bool ours = nodeHint && c.named.node == nodeHint;
        const int node = c.named.node.value_or(1000);
        return std::tuple(kind, !ours, node, c.path);
    };
    std::sort(found.begin(), found.end(),
              [&](const Candidate& a, const Candidate& b) { return rank(a) < rank(b); });
    if (found.empty()) {
        error = "no drop file (door32.sys, door.sys, dorinfo*.def, chain.txt) in " + dir;
        return std::nullopt;
    }
    // A damaged file of the preferred kind gives way to the next; if none
    // can be used, the message of the preferred one says why.
    std::string firstError;
    for (const Candidate& c : found) {
        std::string why;
        if (auto drop = readOne(c.path, c.named, why)) return drop;
        if (firstError.empty()) firstError = why;
    }
    error = firstError;
    return std::nullopt;
}

// The BBS writes door.sys, the sysop types DOOR.SYS: a file that is not there
// under its name is looked for in its directory regardless of case (the
// first in name order when there are twins).
std::string inAnyCase(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR)) return path;
    const size_t slash = path.rfind('/');
    const std::string dir =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const std::string name = baseName(path);
    std::vector<std::string> names;
    listDirectory(dir, names);
    std::string found;
    for (const std::string& candidate : names)
        if (equalsIgnoringCase(candidate, name) && (found.empty() || candidate < found))
            found = candidate;
    if (found.empty()) return path;
    return slash == std::string::npos ? found : joinPath(dir, found);
}

}  // namespace

std::optional<DropFile> readDropFile(const std::string& given, std::string& error,
                                     std::optional<int> nodeHint) {
    struct stat st {};
    if (::stat(given.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return searchDirectory(given, error, nodeHint);
    const std::string path = inAnyCase(given);
    return readOne(path, classify(baseName(path)), error);
}

}  // namespace zorvane::door
