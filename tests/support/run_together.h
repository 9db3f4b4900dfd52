// Processes that race as the nodes of a BBS do: started one by one, held
// at one gate, and let go at the same moment.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <vector>

namespace zorvane::testing {

// Forks one child per index 0 to children - 1; once all are waiting, lets
// them go together. Each runs body(index) and exits with what it returns.
// The exit codes in index order; -1 for a child that could not start or
// did not exit by itself.
inline std::vector<int> runTogether(int children, const std::function<int(int)>& body) {
    int gate[2];
    if (::pipe(gate) != 0) return std::vector<int>(static_cast<std::size_t>(children), -1);
    std::vector<pid_t> pids;
    for (int i = 0; i < children; ++i) {
        pid_t pid = ::fork();
        if (pid == 0) {
            ::close(gate[1]);
            char byte;
            (void)!::read(gate[0], &byte, 1);  // returns when the gate closes
            ::_exit(body(i));
        }
        pids.push_back(pid);
    }
    ::close(gate[0]);
    ::close(gate[1]);
    std::vector<int> codes;
    for (pid_t pid : pids) {
        int status = 0;
        const bool exited = pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status);
        codes.push_back(exited ? WEXITSTATUS(status) : -1);
    }
    return codes;
}

}  // namespace zorvane::testing
