// --check: each setting as the game reads it, and each fault that would
// stop a visit or lose what it records, in one line with its fix.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "sysop/sysop_commands.h"
#include "tests/support/held_by_other_account.h"
#include "tests/support/other_account.h"
#include "tests/support/temp_folder.h"

namespace zorvane::door {
namespace {

using zorvane::testing::TempFolder;
using zorvane::testing::writeBytes;

Options in(const TempFolder& folder) {
    Options o;
    o.moduleDir = folder.dir();
    return o;
}

TEST(SysopCheck, TheSampleSetupWouldStart) {
    TempFolder folder;
    std::filesystem::copy_file(std::string(ZORVANE_SOURCE_DIR) + "/sample/ZORVANE.INI",
                               folder.file("ZORVANE.INI"));
    SysopResult r = checkSetup(in(folder));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("\n  StartCredit     = 100\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n  ResetMachine    = on\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("fault"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("A visit would start.\n"), std::string::npos);
}

TEST(SysopCheck, EachValueIsShownAsTheGameWillUseIt) {
    const struct {
        const char* ini;
        const char* line;
    } cases[] = {
        {"StartCredit = 250\n", "  StartCredit     = 250\n"},
        {"MinimumCredit = 10\n", "  StartCredit     = 0       note: absent\n"},
        {"StartCredit =\n", "  StartCredit     = 0       note: empty\n"},
        {"StartCredit = 123456\n", "= 12345   note: '123456' is cut to 5 characters\n"},
        {"StartCredit = 99999\n", "= 32767   note: '99999' is beyond the 16-bit range\n"},
        {"StartCredit = -9999\n", "  StartCredit     = -9999\n"},
        {"StartCredit = lots\n", "= 0       note: 'lots' is not a number\n"},
        {"StartCredit = 12ab\n", "= 12      note: only the leading '12' of '12ab' is read\n"},
        {"\xEF\xBB\xBFStartCredit = 5\n",
         "byte-order mark, which is skipped\n  OperatingSystem = 0       note: absent\n"
         "  StartCredit     = 5\n"},
        {"AliasMode = yes\n", "  AliasMode       = off     note: only the exact word Yes"},
        {"AliasMode = Yes\n", "  AliasMode       = on\n"},
        {"AliasMode = Yessir\n", "= off     note: 'Yessir' is cut to 5 characters\n"},
        {"StartCredit = \x1b"
         "c\n",
         "'?c' is not a number"},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        writeBytes(folder.file("ZORVANE.INI"), c.ini);
        SysopResult r = checkSetup(in(folder));
        EXPECT_EQ(r.status, 0) << c.ini;
        EXPECT_NE(r.out.find(c.line), std::string::npos) << c.ini << r.out;
    }
}

TEST(SysopCheck, FaultsThatStopAVisitFailIt) {
    TempFolder folder;
    writeBytes(folder.file("ZORVANE.INI"), "StartCredit = 100\n");
    writeBytes(folder.file("DOOR.SYS"), "COM1:\n");  // too short to name a caller
    writeBytes(folder.file("notes.txt"), "");
    const struct {
        const char* row;
        std::function<void(Options&)> setUp;
        const char* mentions;
    } cases[] = {
        {"no settings file", [&](Options& o) { o.moduleDir = folder.file("none/"); },
         "cannot read"},
        {"a data directory that is a file",
         [&](Options& o) { o.dataDir = folder.file("notes.txt") + "/"; }, "fault: directory"},
        {"a drop file that names no caller",
         [&](Options& o) { o.dropFile = folder.file("door.sys"); }, "fault: "},
        {"a missing drop file", [&](Options& o) { o.dropFile = folder.file("door32.sys"); },
         "No such file"},
    };
    for (const auto& c : cases) {
        Options o = in(folder);
        c.setUp(o);
        SysopResult r = checkSetup(o);
        EXPECT_EQ(r.status, 1) << c.row << "\n" << r.out;
        EXPECT_NE(r.out.find(c.mentions), std::string::npos) << c.row << "\n" << r.out;
        EXPECT_NE(r.out.find("A visit would not start"), std::string::npos) << c.row;
    }
}

TEST(SysopCheck, ShowsTheDropFileAsRead) {
    TempFolder folder;
    writeBytes(folder.file("ZORVANE.INI"), "StartCredit = 100\n");
    writeBytes(folder.file("DOOR32.SYS"), "2\n-1\n0\nBBS\n1\nAnn Example\nann\n10\n45\n0\n3\n");
    Options o = in(folder);
    o.dropFile = folder.dir();
    SysopResult r = checkSetup(o);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("  format DOOR32.SYS, real name 'Ann Example', alias 'ann'\n"
                         "  node 3, ANSI no, minutes left 45\n"
                         "  note: this caller has no ANSI"),
              std::string::npos)
        << r.out;
}

// A door server: with --rlogin a visit needs MEMBERS.INI, and --check says
// what it finds there (how each member is let in, never a hash).
TEST(SysopCheck, ADoorServersMembers) {
    TempFolder folder;
    std::filesystem::copy_file(std::string(ZORVANE_SOURCE_DIR) + "/sample/ZORVANE.INI",
                               folder.file("ZORVANE.INI"));
    Options o = in(folder);
    o.rlogin = true;
    SysopResult none = checkSetup(o);
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.out.find("fault: cannot read " + folder.file("MEMBERS.INI")), std::string::npos)
        << none.out;
    const std::string hash = "$y$j9T$abcdefghijklmnop$0123456789abcdefghijklmnopqrstuvwxyzABCDE";
    writeBytes(folder.file("MEMBERS.INI"), "[ABC]\nName = Anna's Board\nSecret = " + hash +
                                               "\n[GHI]\nName = Gus\nAddresses = 192.0.2.7\n");
    SysopResult some = checkSetup(o);
    EXPECT_EQ(some.status, 0) << some.out;
    EXPECT_NE(some.out.find("  [ABC] 'Anna's Board', let in by secret\n"), std::string::npos)
        << some.out;
    EXPECT_NE(some.out.find("  [GHI] 'Gus', let in by 1 address\n"), std::string::npos);
    EXPECT_EQ(some.out.find(hash), std::string::npos);
    // Without --rlogin a broken list is told, and a visit still starts.
    writeBytes(folder.file("MEMBERS.INI"), "[ABC]\n");
    o.rlogin = false;
    SysopResult broken = checkSetup(o);
    EXPECT_EQ(broken.status, 0) << broken.out;
    EXPECT_NE(broken.out.find("note: "), std::string::npos) << broken.out;
}

// BULLETIN.INI: where it is, --check says where the bulletins go, and a
// file or a directory that the door could not use is a fault; the visit
// itself would start and keep its score.
TEST(SysopCheck, TheScoreBulletinsDirectory) {
    const struct {
        const char* what;
        const char* ini;  // nullptr: no BULLETIN.INI
        int status;
        const char* shows;  // "@" stands for the module directory
    } cases[] = {
        {"no file", nullptr, 0, "A visit would start.\n"},
        {"a directory", "Directory = web\n", 0, "Bulletins @BULLETIN.INI\n  Directory = @web/\n"},
        {"a missing directory", "Directory = /nonexistent/zorvane-web/\n", 1,
         "  fault: directory /nonexistent/zorvane-web/: No such file or directory (the score "
         "bulletins are not written)\nA visit would start and keep its score, but the score "
         "bulletins would not show it: 1 fault.\n"},
        {"a file for a directory", "Directory = ZORVANE.INI\n", 1,
         "  fault: directory @ZORVANE.INI/: Not a directory (the score bulletins"},
        {"no Directory", "Dir = web\n", 1,
         "  fault: @BULLETIN.INI names no Directory (the score bulletins are not written)\n"},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        std::filesystem::copy_file(std::string(ZORVANE_SOURCE_DIR) + "/sample/ZORVANE.INI",
                                   folder.file("ZORVANE.INI"));
        std::filesystem::create_directory(folder.file("web"));
        if (c.ini != nullptr) writeBytes(folder.file("BULLETIN.INI"), c.ini);
        std::string shows = c.shows;
        for (std::size_t at; (at = shows.find('@')) != std::string::npos;)
            shows.replace(at, 1, folder.dir());
        SysopResult r = checkSetup(in(folder));
        EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.out;
        EXPECT_NE(r.out.find(shows), std::string::npos) << c.what << "\n" << r.out;
        EXPECT_EQ(r.out.find("Bulletins") != std::string::npos, c.ini != nullptr) << c.what;
    }
}

// LEAGUE.INI as the league reads it, and the mailer's folders it names;
// told only where the file is there.
TEST(SysopCheck, TheLeagueAndItsFolders) {
    const std::string member =
        "League = Fruit League\nAddress = 21:1/101\nBbsName = Tarn BBS\nRole = member\n"
        "Hub = 21:1/100\nSecureInbound = @inb\n";
    const struct {
        const char* what;
        std::string ini;  // empty: no LEAGUE.INI
        int status;
        const char* shows;  // "@" stands for the module directory
    } cases[] = {
        {"no file", "", 0, "A visit would start.\n"},
        {"a member", member + "Outbound = @outb\n", 0,
         "League @LEAGUE.INI\n  'Fruit League', member 21:1/101 'Tarn BBS', hub 21:1/100\n"
         "  Outbound = @outb\n  SecureInbound = @inb\nA visit would start.\n"},
        {"a missing outbound", member + "Outbound = /nonexistent/zorvane-outb\n", 1,
         "  fault: directory /nonexistent/zorvane-outb: No such file or directory (the "
         "league's packets cannot pass there)\n  SecureInbound = @inb\nA visit would start and "
         "keep its score, but the league would not carry it: 1 fault.\n"},
        {"a hub without member inboxes",
         "League = Fruit League\nAddress = 21:1/100\nBbsName = Hub\nRole = hub\n"
         "Members = 21:1/101\nOutbound = @outb\nSecureInbound = @inb\n",
         1, "MemberInboxes must be set on the hub"},
        {"an empty file", "\n", 1, "(no league page, and the league commands refuse to run)"},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        std::filesystem::copy_file(std::string(ZORVANE_SOURCE_DIR) + "/sample/ZORVANE.INI",
                                   folder.file("ZORVANE.INI"));
        std::filesystem::create_directory(folder.file("outb"));
        std::filesystem::create_directory(folder.file("inb"));
        const auto withDir = [&](std::string text) {
            for (std::size_t at; (at = text.find('@')) != std::string::npos;)
                text.replace(at, 1, folder.dir());
            return text;
        };
        if (!c.ini.empty()) writeBytes(folder.file("LEAGUE.INI"), withDir(c.ini));
        SysopResult r = checkSetup(in(folder));
        EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.out;
        EXPECT_NE(r.out.find(withDir(c.shows)), std::string::npos) << c.what << "\n" << r.out;
        EXPECT_EQ(r.out.find("League ") != std::string::npos, !c.ini.empty()) << c.what;
    }
}

// A shared file the door's user cannot open: root's, left 0640 by a sysop
// command run with sudo (or, run as an ordinary user here, one of mode 0).
TEST(SysopCheck, AFileTheDoorsUserCannotUseIsAFaultWithItsFix) {
    const bool root = ::geteuid() == 0;
    const char* const files[] = {"ZORVANE.SCO", "ZORVANE.LCK", "VOROVU.ON", "ZORVANE.N1.LCK",
                                 "ZORVANE.LOG"};
    for (const char* name :
         {static_cast<const char*>(nullptr), files[0], files[1], files[2], files[3], files[4]}) {
        SCOPED_TRACE(name != nullptr ? name : "none");
        TempFolder folder;
        writeBytes(folder.file("ZORVANE.INI"), "StartCredit = 100\n");
        ASSERT_EQ(::chmod(folder.dir().c_str(), 0770), 0);
        ::chmod(folder.file("ZORVANE.INI").c_str(), 0660);
        if (root) {
            ASSERT_EQ(::chown(folder.dir().c_str(), zorvane::testing::kOtherUid,
                              zorvane::testing::kOtherUid),
                      0);
            ASSERT_EQ(::chown(folder.file("ZORVANE.INI").c_str(), zorvane::testing::kOtherUid,
                              zorvane::testing::kOtherUid),
                      0);
        }
        const std::string path = name != nullptr ? folder.file(name) : "";
        if (name != nullptr) {
            writeBytes(path, std::string(name) == "ZORVANE.SCO" ? std::string(520, '\0') : "");
            ASSERT_EQ(::chmod(path.c_str(), root ? 0640 : 0), 0);
        }
        Options o = in(folder);
        o.maxNodes = 2;
        const std::optional<SysopResult> r =
            root ? zorvane::testing::runAsOtherAccount([&] { return checkSetup(o); })
                 : std::optional<SysopResult>(checkSetup(o));
        ASSERT_TRUE(r.has_value()) << "could not run as uid 65534";
        if (name == nullptr) {
            EXPECT_EQ(r->status, 0) << r->out;
            EXPECT_NE(r->out.find("A visit would start.\n"), std::string::npos) << r->out;
            continue;
        }
        EXPECT_EQ(r->status, 1) << r->out;
        EXPECT_NE(r->out.find("  fault: cannot "), std::string::npos) << r->out;
        EXPECT_NE(r->out.find(path + " (Permission denied): "), std::string::npos) << r->out;
        EXPECT_NE(r->out.find("; fix: chown "), std::string::npos) << r->out;
        EXPECT_NE(r->out.find("A visit would start but lose what it records: 1 fault.\n"),
                  std::string::npos)
            << r->out;
    }
}

// ZORVANE.LCK held through another account's descriptor from the days of
// 0644: every quit would wait for it and give up. Told with its holder and
// the fix; the same lock held by this account (a door at work) is not.
TEST(SysopCheck, AScoreLockHeldFromBeforeByAnotherAccount) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to hold a lock as another account";
    if (::access("/proc/locks", R_OK) != 0) GTEST_SKIP() << "no /proc/locks to name a holder";
    TempFolder folder;
    ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
    std::filesystem::copy_file(std::string(ZORVANE_SOURCE_DIR) + "/sample/ZORVANE.INI",
                               folder.file("ZORVANE.INI"));
    const std::string lock = folder.file("ZORVANE.LCK");
    writeBytes(lock, "");
    ASSERT_EQ(::chmod(lock.c_str(), 0644), 0);
    testing::HeldByOtherAccount holder([&] {
        const int fd = ::open(lock.c_str(), O_RDONLY);
        return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    });
    ASSERT_TRUE(holder.holding());
    SysopResult open = checkSetup(in(folder));
    EXPECT_EQ(open.out.find("is held by process"), std::string::npos)
        << "the bits still let it in: " << open.out;
    ASSERT_EQ(::chmod(lock.c_str(), 0640), 0);  // as an older door tightened it
    SysopResult r = checkSetup(in(folder));
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find(lock + " is held by process "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("so no score is saved; fix: rm " + lock), std::string::npos) << r.out;
}

TEST(SysopCheck, RunAsRootItWarnsThatItSpeaksForRoot) {
    TempFolder folder;
    writeBytes(folder.file("ZORVANE.INI"), "StartCredit = 100\n");
    const SysopResult r = checkSetup(in(folder));
    const bool warned = r.out.rfind("warning: run as root", 0) == 0;
    EXPECT_EQ(warned, ::geteuid() == 0) << r.out;
    EXPECT_EQ(r.status, 0) << "a warning is no fault";
}

}  // namespace
}  // namespace zorvane::door
