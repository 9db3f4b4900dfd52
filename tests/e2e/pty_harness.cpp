// The pseudo-terminal behind the end-to-end tests.
#include "tests/e2e/pty_harness.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <utility>

namespace zorvane::e2e {

PtyHarness::PtyHarness(int rows, int cols, bool utf8)
    : rows_(rows), cols_(cols), screen_(rows, cols, utf8) {}

PtyHarness::~PtyHarness() {
    if (pid_ > 0 && !exited_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
}

void PtyHarness::start(const std::vector<std::string>& args, const std::vector<std::string>& env,
                       const std::string& workDir) {
    startProgram(ZORVANE_BINARY, args, env, workDir);
}

void PtyHarness::startProgram(const std::string& program, const std::vector<std::string>& args,
                              const std::vector<std::string>& env, const std::string& workDir) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows_);
    size.ws_col = static_cast<unsigned short>(cols_);
    // The parent keeps the slave open too, so the terminal's settings can
    // still be read once the program is gone.
    if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0)
        throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));

    std::vector<std::string> argStrings{program};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<std::string> envStrings{"PATH=/usr/bin:/bin", "TERM=xterm", "LC_ALL=C.UTF-8"};
    if (const char* home = std::getenv("HOME")) envStrings.push_back(std::string("HOME=") + home);
    for (const auto& e : env) {
        std::string name = e.substr(0, e.find('='));
        std::erase_if(envStrings,
                      [&](const std::string& have) { return have.rfind(name + "=", 0) == 0; });
        envStrings.push_back(e);
    }
    std::vector<char*> argv, envp;
    for (auto& a : argStrings) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        ::setsid();
        ::ioctl(slave_, TIOCSCTTY, 0);
        ::dup2(slave_, 0);
        ::dup2(slave_, 1);
        ::dup2(slave_, 2);
        ::close(master_);
        ::close(slave_);
        if (!workDir.empty() && ::chdir(workDir.c_str()) != 0) ::_exit(126);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
}

bool PtyHarness::pump(int timeoutMs) {
    if (master_ < 0) {
        ::poll(nullptr, 0, timeoutMs);
        return false;
    }
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return false;
    char buf[4096];
    ssize_t n = ::read(master_, buf, sizeof buf);
    if (n <= 0) return false;
    output_.append(buf, static_cast<std::size_t>(n));
    screen_.feed(std::string_view(buf, static_cast<std::size_t>(n)));
    heldReplies_ += screen_.takeReplies();
    if (!holdReplies_ && !heldReplies_.empty()) send(std::exchange(heldReplies_, {}));
    return true;
}

void PtyHarness::holdReplies(bool hold) {
    holdReplies_ = hold;
    if (!hold && !heldReplies_.empty()) send(std::exchange(heldReplies_, {}));
}

bool PtyHarness::waitForOutput(std::string_view bytes, std::chrono::milliseconds timeout) {
    auto until = std::chrono::steady_clock::now() + timeout;
    while (output_.find(bytes) == std::string::npos) {
        if (std::chrono::steady_clock::now() >= until) return false;
        pump(10);
    }
    return true;
}

void PtyHarness::resize(int rows, int cols) {
    rows_ = rows;
    cols_ = cols;
    screen_.resize(rows, cols);
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(cols);
    ::ioctl(master_, TIOCSWINSZ, &size);
}

void PtyHarness::send(std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(master_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::runtime_error("write to the pty failed");
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

bool PtyHarness::waitForText(std::string_view text, std::chrono::milliseconds timeout) {
    auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (find(text)) return true;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pump(static_cast<int>(std::min<long>(left.count(), 50)));
    }
}

void PtyHarness::settle(std::chrono::milliseconds time) {
    auto until = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < until) pump(10);
}

std::optional<int> PtyHarness::waitForExit(std::chrono::milliseconds timeout) {
    if (exited_) return status_;
    auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Keep reading, or a program with much to say would block on a full pty.
        pump(10);
        pid_t r = ::waitpid(pid_, &status_, WNOHANG);
        if (r == pid_) {
            exited_ = true;
            while (pump(0)) {
            }
            return status_;
        }
        if (std::chrono::steady_clock::now() >= until) return std::nullopt;
    }
}

void PtyHarness::signal(int sig) {
    ::kill(pid_, sig);
}

void PtyHarness::hangUp() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
}

termios PtyHarness::terminalSettings() const {
    termios t{};
    ::tcgetattr(slave_, &t);
    return t;
}

void startAtTheMachine(PtyHarness& pty, const std::vector<std::string>& args) {
    pty.start(args);
    const auto until = std::chrono::steady_clock::now() + kPatience;
    while (!pty.find("Coin Left") && std::chrono::steady_clock::now() < until) {
        pty.settle(100ms);
        if (pty.find("ENTER")) pty.send("\r");
    }
}

}  // namespace zorvane::e2e
