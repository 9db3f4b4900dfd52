// INI values for hostReadIniValue.
#include "files/ini_reader.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorvane {

namespace {

std::string_view trim(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> findIniValue(std::string_view content, std::string_view key) {
    key = trim(key);
    if (key.empty()) return std::nullopt;
    // Windows editors open a UTF-8 file with a byte-order mark; left in, it
    // would hide the first key.
    if (startsWithByteOrderMark(content)) content.remove_prefix(kByteOrderMark.size());
    while (!content.empty()) {
        // CR LF, LF, or a lone CR as old editors wrote: each ends a line.
        std::size_t end = content.find_first_of("\r\n");
        std::string_view line = content.substr(0, end);
        content = end == std::string_view::npos ? std::string_view() : content.substr(end + 1);
        line = trim(line);
        if (line.empty() || line.front() == ';' || line.front() == '#' || line.front() == '[')
            continue;
        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        if (sameIgnoringCase(trim(line.substr(0, eq)), key))
            return std::string(trim(line.substr(eq + 1)));
    }
    return std::nullopt;
}

std::optional<std::string> readIniFile(const std::string& path) {
    // The sysop's own file, so a link is followed; but non-blocking and a
    // regular file only, so that a FIFO in its place cannot hold the door.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    // A settings file is a few hundred bytes; the cap keeps a path that
    // names a device or a huge file from stalling the start.
    constexpr std::size_t kMaxSize = 1 << 20;
    std::string content;
    char buf[4096];
    bool failed = false;
    while (content.size() < kMaxSize) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) failed = true;  // EISDIR, EIO
        if (n <= 0) break;
        content.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (failed) return std::nullopt;
    return content;
}

std::optional<std::string> readIniValue(const std::string& path, std::string_view key) {
    std::optional<std::string> content = readIniFile(path);
    return content ? findIniValue(*content, key) : std::nullopt;
}

std::optional<std::string> IniFiles::value(const std::string& path, std::string_view key) {
    auto it = contents_.find(path);
    if (it == contents_.end()) it = contents_.emplace(path, readIniFile(path)).first;
    return it->second ? findIniValue(*it->second, key) : std::nullopt;
}

}  // namespace zorvane
