// A caller on a loopback TCP connection to a real zorvane that the test
// starts on the other end: the door's side is inherited as a descriptor, as
// a BBS hands a socket over. The caller's side strips telnet commands from
// what it reads and keeps a libvterm screen of the rest.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/patience.h"
#include "tests/support/spawn_environment.h"
#include "tests/support/virtual_terminal.h"

namespace zorvane::e2e {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;
using testing::kPatience;

// Both ends of one loopback TCP connection. The caller's end is close-on-
// exec; the door's end is not, so a spawned door inherits it.
struct LoopbackPair {
    int caller = -1;
    int door = -1;

    bool open() {
        int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listener < 0) return false;
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        bool ok = ::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
                  ::listen(listener, 1) == 0 &&
                  ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) == 0;
        if (ok) {
            caller = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            ok = caller >= 0 &&
                 ::connect(caller, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        }
        if (ok) door = ::accept4(listener, nullptr, nullptr, 0);
        ::close(listener);
        return ok && door >= 0;
    }
    void closeDoorEnd() {
        if (door >= 0) ::close(door);
        door = -1;
    }
    ~LoopbackPair() {
        if (caller >= 0) ::close(caller);
        closeDoorEnd();
    }
};

// Starts ZORVANE_BINARY with args, stdin from /dev/null, stderr into errPath.
inline pid_t spawnDoor(const std::vector<std::string>& args, const std::string& errPath) {
    std::vector<std::string> all = {ZORVANE_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<std::string> env = testing::spawnEnvironment();
    std::vector<char*> argv = testing::nullEnded(all), envp = testing::nullEnded(env);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = -1;
    if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// The waitpid status once the process has ended, or nullopt at the deadline.
inline std::optional<int> waitForExit(pid_t pid, std::chrono::milliseconds timeout) {
    auto deadline = SteadyClock::now() + timeout;
    for (;;) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) return status;
        if (SteadyClock::now() >= deadline) return std::nullopt;
        ::usleep(5000);
    }
}

// Kills and reaps a door the test left running.
struct DoorProcess {
    pid_t pid = -1;
    bool reaped = false;
    std::optional<int> waitExit(std::chrono::milliseconds timeout) {
        auto status = waitForExit(pid, timeout);
        if (status) reaped = true;
        return status;
    }
    ~DoorProcess() {
        if (pid > 0 && !reaped) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

class TelnetCaller {
  public:
    explicit TelnetCaller(int fd) : fd_(fd) {}
    // A window of this size whose emulator answers cursor-position reports,
    // as a real terminal does.
    TelnetCaller(int fd, int rows, int cols) : fd_(fd), screen_(rows, cols), answers_(true) {}
    TelnetCaller(const TelnetCaller&) = delete;
    TelnetCaller& operator=(const TelnetCaller&) = delete;

    bool send(std::string_view bytes) {
        return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(bytes.size());
    }

    // Reads until the screen shows text, the door closes, or time runs out.
    bool waitForText(std::string_view text, std::chrono::milliseconds timeout = kPatience) {
        auto deadline = SteadyClock::now() + timeout;
        for (;;) {
            if (find(text)) return true;
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                              SteadyClock::now());
            if (left.count() <= 0 || !pump(static_cast<int>(left.count()))) return find(text);
        }
    }
    // Reads until the door closes its end; false at the deadline.
    bool waitForClose(std::chrono::milliseconds timeout = kPatience) {
        auto deadline = SteadyClock::now() + timeout;
        while (!closed_) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                              SteadyClock::now());
            if (left.count() <= 0) return false;
            pump(static_cast<int>(left.count()));
        }
        return true;
    }

    // count cells from column x of row y (both from 1), as UTF-8.
    std::string cells(int x, int y, int count) const { return screen_.cells(x, y, count); }
    std::string row(int y) const { return screen_.row(y); }
    std::string screenText() const { return screen_.screenText(); }
    bool find(std::string_view text) const { return screen_.shows(text); }
    // Everything the door sent, telnet commands included, and those alone.
    const std::string& raw() const { return raw_; }
    const std::string& commands() const { return commands_; }
    bool closed() const { return closed_; }

  private:
    // One read within timeoutMs; false when nothing came or the line closed.
    bool pump(int timeoutMs) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0) return false;
        char buf[8192];
        ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        if (n <= 0) {
            closed_ = true;
            return false;
        }
        raw_.append(buf, static_cast<std::size_t>(n));
        std::string data;
        for (ssize_t i = 0; i < n; ++i) {
            auto b = static_cast<unsigned char>(buf[i]);
            // Just enough of a telnet client: 3-byte option commands,
            // 2-byte others, IAC IAC for the data byte 0xFF.
            if (need_ > 0) {
                commands_.push_back(static_cast<char>(b));
                if (need_ == 2 && b == 0xFF) {
                    commands_.pop_back();
                    commands_.pop_back();
                    data.push_back(static_cast<char>(0xFF));
                    need_ = 0;
                } else if (need_ == 2 && b >= 251 && b <= 254) {
                    need_ = 1;
                } else {
                    need_ = 0;
                }
            } else if (b == 0xFF) {
                commands_.push_back(static_cast<char>(b));
                need_ = 2;
            } else {
                data.push_back(static_cast<char>(b));
            }
        }
        screen_.feed(data);
        if (std::string replies = screen_.takeReplies(); answers_ && !replies.empty())
            send(replies);
        return true;
    }

    int fd_;
    testing::VirtualTerminal screen_;
    bool answers_ = false;
    std::string raw_, commands_;
    int need_ = 0;  // bytes still to come of the command being read
    bool closed_ = false;
};

}  // namespace zorvane::e2e
