// The shared files on real faults: a read-only folder, a full disk, a
// directory where the score file should be, a path through a plain file.
// The first two need a mount of their own: a tiny tmpfs in a private mount
// namespace of a child process, which also works as root, where chmod would
// not stop a write.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>

#include "files/high_scores.h"
#include "files/node_activity.h"
#include "files/score_table.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_host.h"

namespace zorvane {
namespace {

using testing::readBytes;
using testing::TempFolder;
using testing::TestHost;
using testing::writeBytes;

// What a scenario leaves behind, gathered where it ran.
struct Outcome {
    std::vector<std::string> logLines;
    std::string scoreFile = "<none>";     // the file's bytes afterwards
    std::vector<std::string> folder;      // names in the data folder
    std::string firstPlace, secondPlace;  // rows 11 and 12 of the screen
    bool marked = false;                  // a row shows the new-entry marker
    int activityResult = -1;
};

std::string tableFile(const std::vector<std::pair<std::string, int16_t>>& entries) {
    std::string bytes(520, '\0');
    for (std::size_t i = 0; i < entries.size(); ++i) {
        bytes.replace(50 * i, entries[i].first.size(), entries[i].first);
        bytes[500 + 2 * i] = static_cast<char>(entries[i].second & 0xFF);
        bytes[501 + 2 * i] = static_cast<char>((entries[i].second >> 8) & 0xFF);
    }
    return bytes;
}

const std::string kStored = tableFile({{"Stored One", 900}, {"Stored Two", 800}});

enum class Call { Show, Record };

Outcome runScores(const std::string& dir, Call call) {
    Outcome out;
    TestHost host;
    host.setDataDirectory(dir);
    host.setUser("Faulty");
    host.keys("\r");
    if (call == Call::Show) {
        showScores(host);
    } else {
        recordScore(host, MachineConfig{}, 850);
    }
    out.logLines = host.logLines;
    if (std::filesystem::is_regular_file(dir + "ZORVANE.SCO"))
        out.scoreFile = readBytes(dir + "ZORVANE.SCO");
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        out.folder.push_back(entry.path().filename().string());
    std::sort(out.folder.begin(), out.folder.end());
    out.firstPlace = host.screen.text(11, 13, 63);
    out.secondPlace = host.screen.text(12, 13, 63);
    for (int y = 11; y <= 20; ++y) out.marked = out.marked || host.screen.at(64, y).ch == '*';
    host.moduleDir = dir;
    out.activityResult = writeNodeActivity(host, "Using Zorvane 1.0");
    return out;
}

std::string place(int k, const char* name, int score) {
    char row[64];
    std::snprintf(row, sizeof row, "%2i. %-35s %11i", k, name, score);
    return row;
}

// --- a child process with a private tmpfs --------------------------------

bool writeProcFile(const char* path, const std::string& text) {
    int fd = ::open(path, O_WRONLY);
    if (fd < 0) return false;
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
}

// Root may make a mount namespace directly; anyone else (or a root without
// CAP_SYS_ADMIN) through a user namespace of its own.
bool enterPrivateMounts() {
    if (::unshare(CLONE_NEWNS) != 0) {
        uid_t uid = ::getuid();
        gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
        writeProcFile("/proc/self/setgroups", "deny");
        if (!writeProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1\n")) return false;
        if (!writeProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1\n")) return false;
    }
    return ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

void sendString(int fd, const std::string& s) {
    uint32_t n = static_cast<uint32_t>(s.size());
    (void)!::write(fd, &n, sizeof n);
    (void)!::write(fd, s.data(), n);
}

bool receiveString(int fd, std::string& s) {
    uint32_t n = 0;
    if (::read(fd, &n, sizeof n) != sizeof n) return false;
    s.assign(n, '\0');
    std::size_t got = 0;
    while (got < n) {
        ssize_t r = ::read(fd, s.data() + got, n - got);
        if (r <= 0) return false;
        got += static_cast<std::size_t>(r);
    }
    return true;
}

// Mounts a 16 KiB tmpfs on dir in a child, lets prepare set it up (it may
// fill it or make it read-only), runs the scenario there and ships the
// outcome back. nullopt, with why, when this system allows no such mount.
std::optional<Outcome> inPrivateTmpfs(const std::string& dir, const std::function<bool()>& prepare,
                                      const std::function<Outcome()>& scenario, std::string& why) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return std::nullopt;
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        if (!enterPrivateMounts()) ::_exit(2);
        if (::mount("zorvane-test", dir.c_str(), "tmpfs", 0, "size=16k") != 0) ::_exit(3);
        if (!prepare()) ::_exit(4);
        Outcome o = scenario();
        sendString(pipeFds[1], std::to_string(o.activityResult));
        sendString(pipeFds[1], o.scoreFile);
        sendString(pipeFds[1], o.firstPlace);
        sendString(pipeFds[1], o.secondPlace);
        sendString(pipeFds[1], std::to_string(o.logLines.size()));
        for (const auto& line : o.logLines) sendString(pipeFds[1], line);
        sendString(pipeFds[1], std::to_string(o.folder.size()));
        for (const auto& name : o.folder) sendString(pipeFds[1], name);
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    Outcome o;
    std::string count, result;
    bool ok = receiveString(pipeFds[0], result) && receiveString(pipeFds[0], o.scoreFile) &&
              receiveString(pipeFds[0], o.firstPlace) && receiveString(pipeFds[0], o.secondPlace) &&
              receiveString(pipeFds[0], count);
    for (int i = 0; ok && i < std::stoi(count); ++i)
        ok = receiveString(pipeFds[0], o.logLines.emplace_back());
    ok = ok && receiveString(pipeFds[0], count);
    for (int i = 0; ok && i < std::stoi(count); ++i)
        ok = receiveString(pipeFds[0], o.folder.emplace_back());
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code == 2 || code == 3) {
        why = "this system allows no private tmpfs mount (unshare or mount refused)";
        return std::nullopt;
    }
    if (code != 0 || !ok) {
        why = "the scenario's child failed (exit " + std::to_string(code) + ")";
        ADD_FAILURE() << why;
        return std::nullopt;
    }
    o.activityResult = std::stoi(result);
    return o;
}

bool makeReadOnly(const std::string& dir) {
    return ::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

// Fills the tmpfs so that not one more page can be written.
bool fillUp(const std::string& dir) {
    int fd = ::open((dir + "filler").c_str(), O_WRONLY | O_CREAT, 0644);
    if (fd < 0) return false;
    char block[4096] = {};
    while (::write(fd, block, sizeof block) > 0) {
    }
    bool full = errno == ENOSPC;
    ::close(fd);
    return full;
}

bool logSays(const Outcome& o, const std::string& what, const std::string& reason) {
    return o.logLines.size() == 1 && o.logLines[0].find(what) != std::string::npos &&
           o.logLines[0].find("ZORVANE.SCO") != std::string::npos &&
           o.logLines[0].find(reason) != std::string::npos;
}

TEST(FileFaults, ReadOnlyFolder) {
    struct Case {
        const char* name;
        bool stored;  // a table is in the folder already
        Call call;
        std::string logged;
        std::string first, second;
    } cases[] = {
        {"no file yet: defaults shown, nothing created", false, Call::Show, "Cannot create",
         place(1, "Ormlecke", 0), place(2, "Ormlecke", 0)},
        {"a score: not kept, so the table as it stands", true, Call::Record, "Cannot rewrite",
         place(1, "Stored One", 900), place(2, "Stored Two", 800)},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        std::string dir = folder.dir(), why;
        auto outcome = inPrivateTmpfs(
            dir,
            [&] {
                if (c.stored) writeBytes(dir + "ZORVANE.SCO", kStored);
                return makeReadOnly(dir);
            },
            [&] { return runScores(dir, c.call); }, why);
        if (!outcome) GTEST_SKIP() << why;
        EXPECT_TRUE(logSays(*outcome, c.logged, std::strerror(EROFS)))
            << c.name << ": " << ::testing::PrintToString(outcome->logLines);
        EXPECT_EQ(outcome->scoreFile, c.stored ? kStored : "<none>") << c.name;
        EXPECT_EQ(outcome->folder,
                  c.stored ? std::vector<std::string>{"ZORVANE.SCO"} : std::vector<std::string>{})
            << c.name;
        EXPECT_EQ(outcome->firstPlace, c.first) << c.name;
        EXPECT_EQ(outcome->secondPlace, c.second) << c.name;
        EXPECT_FALSE(outcome->marked) << c.name;
        EXPECT_EQ(outcome->activityResult, 0) << c.name;
    }
}

TEST(FileFaults, FullDisk) {
    struct Case {
        const char* name;
        bool stored;
        Call call;
        std::string logged;
        std::string first, second;
    } cases[] = {
        {"the rewrite fails: the old file stays whole, and is shown", true, Call::Record,
         "Cannot rewrite", place(1, "Stored One", 900), place(2, "Stored Two", 800)},
        {"the creation fails: no half-made file", false, Call::Show, "Cannot create",
         place(1, "Ormlecke", 0), place(2, "Ormlecke", 0)},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        std::string dir = folder.dir(), why;
        auto outcome = inPrivateTmpfs(
            dir,
            [&] {
                if (c.stored) writeBytes(dir + "ZORVANE.SCO", kStored);
                return fillUp(dir);
            },
            [&] { return runScores(dir, c.call); }, why);
        if (!outcome) GTEST_SKIP() << why;
        EXPECT_TRUE(logSays(*outcome, c.logged, std::strerror(ENOSPC)))
            << c.name << ": " << ::testing::PrintToString(outcome->logLines);
        EXPECT_EQ(outcome->scoreFile, c.stored ? kStored : "<none>") << c.name;
        // No temporary file is left behind in the full folder.
        std::vector<std::string> expected = {"ZORVANE.LCK", "filler"};
        if (c.stored) expected.insert(expected.begin() + 1, "ZORVANE.SCO");
        EXPECT_EQ(outcome->folder, expected) << c.name;
        EXPECT_EQ(outcome->firstPlace, c.first) << c.name;
        EXPECT_EQ(outcome->secondPlace, c.second) << c.name;
        EXPECT_FALSE(outcome->marked) << c.name;
    }
}

// Another program keeps ZORVANE.LCK past the bound: the score is not saved,
// so the caller sees the table as it stands, and the log says why.
TEST(FileFaults, AScoreLockHeldTooLongShowsTheTableAsItStands) {
    TempFolder folder;
    writeBytes(folder.file("ZORVANE.SCO"), kStored);
    // flock conflicts between two opens of the file, in one process too.
    const int holder = ::open(folder.file("ZORVANE.LCK").c_str(), O_RDWR | O_CREAT, 0660);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    Outcome o = runScores(folder.dir(), Call::Record);
    ::close(holder);
    ASSERT_EQ(o.logLines.size(), 1u) << ::testing::PrintToString(o.logLines);
    for (const char* said : {"Cannot lock", "ZORVANE.LCK", "held its lock", "not saved"})
        EXPECT_NE(o.logLines[0].find(said), std::string::npos) << said << ": " << o.logLines[0];
    EXPECT_EQ(o.scoreFile, kStored);
    EXPECT_EQ(o.firstPlace, place(1, "Stored One", 900));
    EXPECT_EQ(o.secondPlace, place(2, "Stored Two", 800)) << "the score is not placed";
    EXPECT_FALSE(o.marked);
}

TEST(FileFaults, AnUnreadableScoreFileIsNeverOverwritten) {
    // A directory stands where the file should be; even root cannot read
    // it as a file. What it holds must survive.
    for (Call call : {Call::Show, Call::Record}) {
        TempFolder folder;
        std::filesystem::create_directory(folder.file("ZORVANE.SCO"));
        writeBytes(folder.file("ZORVANE.SCO/keep"), "precious");
        Outcome o = runScores(folder.dir(), call);
        EXPECT_TRUE(logSays(o, "Cannot read", std::strerror(EISDIR)))
            << ::testing::PrintToString(o.logLines);
        EXPECT_TRUE(std::filesystem::is_directory(folder.file("ZORVANE.SCO")));
        EXPECT_EQ(readBytes(folder.file("ZORVANE.SCO/keep")), "precious");
        EXPECT_EQ(o.firstPlace, place(1, "Ormlecke", 0)) << "no score is shown as kept";
        EXPECT_EQ(o.secondPlace, place(2, "Ormlecke", 0));
        EXPECT_FALSE(o.marked);
    }
}

TEST(FileFaults, AFolderPathThroughAPlainFile) {
    TempFolder folder;
    writeBytes(folder.file("plain"), "not a folder");
    TestHost host;
    std::string dir = folder.file("plain") + "/";
    host.setDataDirectory(dir);
    host.moduleDir = dir;
    host.keys("\r");
    recordScore(host, MachineConfig{}, 5);
    ASSERT_EQ(host.logLines.size(), 1u);
    EXPECT_NE(host.logLines[0].find("Cannot create"), std::string::npos) << host.logLines[0];
    EXPECT_NE(host.logLines[0].find(std::strerror(ENOTDIR)), std::string::npos) << host.logLines[0];
    EXPECT_EQ(host.screen.text(11, 13, 63), place(1, "Ormlecke", 0)) << "not kept, not shown";
    EXPECT_EQ(writeNodeActivity(host, "Using Zorvane 1.0"), 0);
    EXPECT_EQ(readBytes(folder.file("plain")), "not a folder");
}

}  // namespace
}  // namespace zorvane
