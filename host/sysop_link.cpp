// Judging a link by who owns it, its folder and its target, on POSIX.
#include "host/sysop_link.h"

#include <grp.h>
#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace zorvane {

namespace {

std::string folderOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The door's own account or root: the two that may make what it trusts.
bool trusted(uid_t owner) {
    return owner == 0 || owner == ::geteuid();
}

// Whether an account other than the door's and root is in group gid, by
// the group's member list or as its primary group.
bool groupHasOthers(gid_t gid) {
    if (const group* g = ::getgrgid(gid); g != nullptr) {
        for (char** name = g->gr_mem; *name != nullptr; ++name) {
            const passwd* member = ::getpwnam(*name);
            if (member == nullptr || !trusted(member->pw_uid)) return true;
        }
    }
    bool others = false;
    ::setpwent();
    while (const passwd* account = ::getpwent()) {
        if (account->pw_gid == gid && !trusted(account->pw_uid)) {
            others = true;
            break;
        }
    }
    ::endpwent();
    return others;
}

// The folder belongs to the door's account or root, and no other account
// may make, rename or remove a name in it.
bool folderIsClosed(const std::string& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    if (!trusted(st.st_uid) || (st.st_mode & S_IWOTH) != 0) return false;
    return (st.st_mode & S_IWGRP) == 0 || !groupHasOthers(st.st_gid);
}

}  // namespace

LinkJudgement judgeLink(const std::string& path) {
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return {};
    LinkJudgement refused{LinkJudgement::Refused, {}, ""};
    if (!trusted(link.st_uid)) {
        refused.why = "another account made the link";
        return refused;
    }
    if (!folderIsClosed(folderOf(path))) {
        refused.why = "other accounts may write the link's folder";
        return refused;
    }
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr) {
        refused.why = "it leads to no file";
        return refused;
    }
    struct stat target {};
    if (::lstat(resolved, &target) != 0 || !S_ISREG(target.st_mode)) {
        refused.why = "it leads to no regular file";
        return refused;
    }
    if (!trusted(target.st_uid)) {
        refused.why = "another account owns the file it leads to";
        return refused;
    }
    if (!folderIsClosed(folderOf(resolved))) {
        refused.why = "other accounts may write the folder it leads to";
        return refused;
    }
    return {LinkJudgement::Followed, resolved, ""};
}

}  // namespace zorvane
