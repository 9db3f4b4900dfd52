// The bulletins kept fresh by a real visit, and a bulletin directory that
// fails it: missing, read-only, full, or with a link planted in a
// bulletin's place. Whatever the directory does, the visit ends as always,
// the score is in the table, the bulletins there before are as they were
// (no temporary left beside them), and the log has one line about it.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "bulletin/bulletin_writer.h"
#include "tests/e2e/pty_harness.h"
#include "tests/support/temp_folder.h"

namespace zorvane::e2e {
namespace {

using testing::readBytes;
using testing::TempFolder;
using testing::writeBytes;

const char* const kStems[] = {"zorvane-scores.ans", "zorvane-scores.txt", "zorvane-scores.html",
                              "zorvane-scores.json"};

// A tmpfs of its own for the bulletins (needs root): small, and made
// read-only or full at will; unmounted at the end whatever happened.
class TinyFileSystem {
  public:
    explicit TinyFileSystem(const std::string& dir) : dir_(dir) {
        std::filesystem::create_directories(dir);
        mounted_ = ::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k,mode=0755") == 0;
    }
    ~TinyFileSystem() {
        if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    bool makeReadOnly() {
        return ::mount(nullptr, dir_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, "size=64k") == 0;
    }
    // Fills every block that is left.
    void fill() {
        std::ofstream filler(dir_ + "filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), block.size())) filler.flush();
    }

  private:
    std::string dir_;
    bool mounted_ = false;
};

struct Site {
    TempFolder folder;
    std::string module = folder.dir();
    std::string bulletins = folder.file("bulletins/");

    Site() {
        std::filesystem::copy_file(std::string(ZORVANE_SOURCE_DIR) + "/sample/ZORVANE.INI",
                                   module + "ZORVANE.INI");
        writeBytes(module + "BULLETIN.INI", "Directory = " + bulletins + "\n");
    }
    // The bulletins as a first run of --bulletins leaves them.
    void writeEarlierBulletins() const {
        std::filesystem::create_directories(bulletins);
        ASSERT_EQ(door::writeBulletins(module, module, bulletins).written, 4);
    }
    std::map<std::string, std::string> bulletinFiles() const {
        std::map<std::string, std::string> files;
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(bulletins, ignored))
            if (entry.path().filename() != "filler")
                files[entry.path().filename()] =
                    entry.is_symlink() ? "link to " + std::filesystem::read_symlink(entry).string()
                                       : readBytes(entry.path());
        return files;
    }
    std::vector<std::string> bulletinLogLines() const {
        std::vector<std::string> lines;
        std::istringstream log(readBytes(module + "ZORVANE.LOG"));
        for (std::string line; std::getline(log, line);)
            if (line.find("ulletin") != std::string::npos) lines.push_back(line);
        return lines;
    }
};

// A visit that places: insert, play, quit, Enter on the table. Its exit status.
int placingVisit(const Site& site, const std::string& caller) {
    PtyHarness pty;
    pty.start({"-m", site.module, "--seed", "7", "--pause-scale", "0", "-E", "utf8", "--user",
               caller, "--idle-timeout", "0"});
    EXPECT_TRUE(pty.waitForText("Press [ENTER] to continue")) << pty.screenText();
    pty.send("\r");
    EXPECT_TRUE(pty.waitForText("Coin Left :")) << pty.screenText();
    pty.send("i");
    EXPECT_TRUE(pty.waitForText("Inserted :    10")) << pty.screenText();
    pty.send("p");
    EXPECT_TRUE(pty.waitForText("Inserted :     0")) << pty.screenText();
    pty.send("q");
    EXPECT_TRUE(pty.waitForText(caller)) << pty.screenText();
    pty.send("\r");
    const std::optional<int> status = pty.waitForExit();
    return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}

// The common ending of every fault: the visit and the score as always, the
// bulletins as before, one log line.
void expectOnlyOneLogLine(const Site& site, const std::map<std::string, std::string>& before,
                          int status, const std::string& fault) {
    EXPECT_EQ(status, 0);
    EXPECT_NE(readBytes(site.module + "ZORVANE.SCO").find("Nina"), std::string::npos)
        << "the score is saved";
    EXPECT_EQ(site.bulletinFiles(), before);
    const auto lines = site.bulletinLogLines();
    ASSERT_EQ(lines.size(), 1u) << readBytes(site.module + "ZORVANE.LOG");
    EXPECT_NE(lines[0].find(fault), std::string::npos) << lines[0];
}

TEST(BulletinFaultsE2E, APlacingVisitRewritesTheBulletinsAndOneThatDoesNotLeavesThem) {
    Site site;
    site.writeEarlierBulletins();
    ASSERT_EQ(placingVisit(site, "Nina"), 0);
    for (const char* stem : kStems)
        EXPECT_NE(readBytes(site.bulletins + stem).find("Nina"), std::string::npos) << stem;
    EXPECT_TRUE(site.bulletinLogLines().empty());

    // A visit that ends with Escape changes no table: no bulletin is written.
    const auto before = site.bulletinFiles();
    writeBytes(site.bulletins + "zorvane-scores.txt", "kept");
    PtyHarness pty;
    pty.start({"-m", site.module, "--pause-scale", "0", "-E", "utf8", "--user", "Looker"});
    ASSERT_TRUE(pty.waitForText("Press [ENTER] to continue"));
    pty.send("\r");
    ASSERT_TRUE(pty.waitForText("Coin Left :"));
    pty.send("\x1b");
    ASSERT_TRUE(pty.waitForExit());
    EXPECT_EQ(readBytes(site.bulletins + "zorvane-scores.txt"), "kept");
}

TEST(BulletinFaultsE2E, AMissingDirectory) {
    Site site;
    expectOnlyOneLogLine(site, {}, placingVisit(site, "Nina"), "No such file or directory");
    EXPECT_FALSE(std::filesystem::exists(site.bulletins));
}

TEST(BulletinFaultsE2E, AReadOnlyDirectory) {
    Site site;
    std::optional<TinyFileSystem> tiny;
    if (::geteuid() == 0) {
        // Root writes through permission bits: the file system itself is
        // made read-only.
        tiny.emplace(site.bulletins);
        if (!tiny->mounted()) GTEST_SKIP() << "no tmpfs can be mounted here: " << strerror(errno);
    }
    site.writeEarlierBulletins();
    const auto before = site.bulletinFiles();
    if (tiny)
        ASSERT_TRUE(tiny->makeReadOnly()) << strerror(errno);
    else
        std::filesystem::permissions(site.bulletins, std::filesystem::perms::owner_read |
                                                         std::filesystem::perms::owner_exec);
    expectOnlyOneLogLine(site, before, placingVisit(site, "Nina"),
                         tiny ? "Read-only file system" : "Permission denied");
    if (!tiny) std::filesystem::permissions(site.bulletins, std::filesystem::perms::owner_all);
}

TEST(BulletinFaultsE2E, AFullDirectory) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "a full file system needs a tmpfs of its own: run as root";
    Site site;
    TinyFileSystem tiny(site.bulletins);
    if (!tiny.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here: " << strerror(errno);
    site.writeEarlierBulletins();
    const auto before = site.bulletinFiles();
    tiny.fill();
    expectOnlyOneLogLine(site, before, placingVisit(site, "Nina"), "No space left on device");
}

TEST(BulletinFaultsE2E, ALinkPlantedInABulletinsPlaceIsNotWrittenThrough) {
    Site site;
    site.writeEarlierBulletins();
    const std::string victim = site.folder.file("victim");
    writeBytes(victim, "someone else's file");
    const std::string page = site.bulletins + "zorvane-scores.html";
    std::filesystem::remove(page);
    std::filesystem::create_symlink(victim, page);
    ASSERT_EQ(placingVisit(site, "Nina"), 0);
    EXPECT_EQ(readBytes(victim), "someone else's file");
    EXPECT_TRUE(std::filesystem::is_symlink(page));
    const auto lines = site.bulletinLogLines();
    ASSERT_EQ(lines.size(), 1u) << readBytes(site.module + "ZORVANE.LOG");
    EXPECT_NE(lines[0].find(page + " (it is a symbolic link, left alone); 1 of 4 files"),
              std::string::npos)
        << lines[0];
    // The other three are the new table's.
    EXPECT_NE(readBytes(site.bulletins + "zorvane-scores.txt").find("Nina"), std::string::npos);
    EXPECT_NE(readBytes(site.module + "ZORVANE.SCO").find("Nina"), std::string::npos);
}

}  // namespace
}  // namespace zorvane::e2e
