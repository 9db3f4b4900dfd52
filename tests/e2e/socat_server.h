// socat serving a door's command line on a free loopback port, one door
// process per caller (fork, then nofork: socat execs the door with the
// socket as its standard input and output), as the README's telnet server
// and the door server's unit do.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <charconv>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/socket_visit.h"

namespace zorvane::e2e {

class SocatServer {
  public:
    // socat's notices (the port it took among them) go to errPath.
    SocatServer(const std::string& command, std::string errPath) : errPath_(std::move(errPath)) {
        // Port 0: socat takes a free port itself and names it at notice
        // level (-d -d); a port the test picked could be taken before socat
        // binds it.
        std::vector<std::string> argv = {"/usr/bin/socat", "-d", "-d",
                                         "TCP-LISTEN:0,bind=127.0.0.1,reuseaddr,fork",
                                         "EXEC:" + command + ",nofork"};
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, errPath_.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (::posix_spawn(&socat_.pid, args[0], &actions, nullptr, args.data(), environ) == 0)
            port_ = listeningPort();
        posix_spawn_file_actions_destroy(&actions);
    }
    ~SocatServer() { stop(); }
    SocatServer(const SocatServer&) = delete;
    SocatServer& operator=(const SocatServer&) = delete;

    // The port it listens on; -1 when socat did not start or said nothing
    // of it in time.
    int port() const { return port_; }
    // What socat and the doors it started wrote to stderr.
    std::string notices() const {
        std::ifstream in(errPath_, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // SIGTERM; true once socat has ended.
    bool stop() {
        if (socat_.pid <= 0 || socat_.reaped) return socat_.reaped;
        ::kill(socat_.pid, SIGTERM);
        return socat_.waitExit(kPatience).has_value();
    }

  private:
    int listeningPort() {
        const std::string said = "listening on AF=2 127.0.0.1:";
        auto deadline = SteadyClock::now() + kPatience;
        for (;;) {
            std::string err = notices();
            if (std::size_t at = err.find(said); at != std::string::npos) {
                int port = -1;
                const char* digits = err.c_str() + at + said.size();
                std::from_chars(digits, err.c_str() + err.size(), port);
                return port;
            }
            if (SteadyClock::now() >= deadline || socat_.waitExit(0ms)) return -1;
            ::usleep(10000);
        }
    }

    std::string errPath_;
    DoorProcess socat_;
    int port_ = -1;
};

}  // namespace zorvane::e2e
