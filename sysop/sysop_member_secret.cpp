// --member-secret: reads a member BBS's secret from standard input (without
// echo at a terminal) and prints the line MEMBERS.INI keeps instead of it.
// The secret never goes on the command line, where ps would show it.
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "setup/crypt_library.h"
#include "setup/secret_hash.h"
#include "sysop/sysop_commands.h"

namespace zorvane::door {

namespace {

constexpr std::size_t kMaxSecret = 256;

// One line from standard input, echo off while a terminal reads it.
bool readSecret(std::string& secret) {
    termios saved{};
    const bool terminal = ::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
        std::fputs("The member's secret (not shown): ", stderr);
    }
    char ch;
    bool ended = false;
    while (::read(STDIN_FILENO, &ch, 1) == 1) {
        if (ch == '\n') {
            ended = true;
            break;
        }
        if (secret.size() > kMaxSecret) break;
        secret += ch;
    }
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::fputs("\n", stderr);
    }
    if (!secret.empty() && secret.back() == '\r') secret.pop_back();
    return ended || !secret.empty();
}

}  // namespace

SysopResult makeMemberSecret(const Options&) {
    SysopResult result;
    std::string secret;
    const bool read = readSecret(secret);
    if (!read || secret.empty() || secret.size() > kMaxSecret) {
        result.status = 1;
        result.err =
            "zorvane: give the secret, 1 to 256 characters, as one line on standard input\n";
    } else if (std::string hash = makeSecretHash(secret); hash.empty()) {
        result.status = 1;
        result.err =
            cryptLibrary() == nullptr
                ? "zorvane: cannot load libcrypt to hash the secret: " + cryptLoadError() + "\n"
                : "zorvane: libcrypt could not hash the secret\n";
    } else {
        result.out = "Secret = " + hash + "\n";
    }
    ::explicit_bzero(secret.data(), secret.size());
    return result;
}

}  // namespace zorvane::door
