// A process of another account (uid and gid 65534, no other groups) that
// opens and locks files as it is told and holds them until the object goes:
// a BBS's other local account, or the BBS's nodes run as several users of
// one group. Only root can make a child into another user.
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "tests/support/other_account.h"

namespace zorvane::testing {

class HeldByOtherAccount {
  public:
    // take runs in the child as that account and says whether it holds
    // what it should; what it opens stays open until the end.
    explicit HeldByOtherAccount(const std::function<bool()>& take) {
        int ready[2];
        if (::geteuid() != 0 || ::pipe(ready) != 0) return;
        if (::pipe(letGo_) != 0) {
            ::close(ready[0]);
            ::close(ready[1]);
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(letGo_[1]);  // so that the test's end, however it comes, lets go
            const bool ok = ::setgroups(0, nullptr) == 0 &&
                            ::setresgid(kOtherGid, kOtherGid, kOtherGid) == 0 &&
                            ::setresuid(kOtherUid, kOtherUid, kOtherUid) == 0 && take();
            char answer = ok ? 'y' : 'n';
            (void)!::write(ready[1], &answer, 1);
            (void)!::read(letGo_[0], &answer, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(letGo_[0]);
        letGo_[0] = -1;
        char answer = 'n';
        holding_ = pid_ > 0 && ::read(ready[0], &answer, 1) == 1 && answer == 'y';
        ::close(ready[0]);
    }
    ~HeldByOtherAccount() {
        if (letGo_[1] >= 0) ::close(letGo_[1]);
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    }
    HeldByOtherAccount(const HeldByOtherAccount&) = delete;
    HeldByOtherAccount& operator=(const HeldByOtherAccount&) = delete;

    bool holding() const { return holding_; }

  private:
    pid_t pid_ = -1;
    int letGo_[2] = {-1, -1};
    bool holding_ = false;
};

}  // namespace zorvane::testing
