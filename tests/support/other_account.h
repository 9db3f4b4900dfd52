// Runs a sysop command as another account (uid 65534), the way the door's
// own user meets files that root made: in a child, which only root can make
// into another user. Its result comes back through a pipe.
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>

#include "sysop/sysop_commands.h"

namespace zorvane::testing {

inline constexpr uid_t kOtherUid = 65534;
inline constexpr gid_t kOtherGid = 65534;

// nullopt when this process is not root or the child could not switch.
inline std::optional<door::SysopResult> runAsOtherAccount(
    const std::function<door::SysopResult()>& command) {
    if (::geteuid() != 0) return std::nullopt;
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return std::nullopt;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        if (::setgroups(0, nullptr) != 0 || ::setgid(kOtherGid) != 0 || ::setuid(kOtherUid) != 0)
            ::_exit(100);
        const door::SysopResult r = command();
        const std::string both = r.out + '\0' + r.err;
        for (std::size_t at = 0; at < both.size();) {
            const ssize_t n = ::write(pipeFds[1], both.data() + at, both.size() - at);
            if (n <= 0) ::_exit(101);
            at += static_cast<std::size_t>(n);
        }
        ::_exit(r.status);
    }
    ::close(pipeFds[1]);
    std::string both;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
        both.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) >= 100)
        return std::nullopt;
    const std::size_t split = both.find('\0');
    return door::SysopResult{WEXITSTATUS(status), both.substr(0, split),
                             split == std::string::npos ? "" : both.substr(split + 1)};
}

}  // namespace zorvane::testing
