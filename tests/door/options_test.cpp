// The command line: the options a BBS passes, the usage errors named, help
// and version.
#include "door/options.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace zorvane::door {
namespace {

ParseOutcome parse(std::vector<const char*> args, Options& o, std::string& error) {
    args.insert(args.begin(), "zorvane");
    return parseOptions(static_cast<int>(args.size()), args.data(), o, error);
}

TEST(Options, GoodCommandLines) {
    struct Case {
        std::vector<const char*> args;
        std::function<bool(const Options&)> holds;
    } cases[] = {
        {{},
         [](const Options& o) {
             return o.moduleDir == "./" && !o.dataDir && !o.logFile && o.node == 1 &&
                    o.maxNodes == 1 && o.ansi && o.encoding == OutputEncoding::Auto && !o.seed &&
                    o.pauseScale == 100 && o.idleTimeout == 300 && !o.telnet;
         }},
        {{"-m", "/bbs/doors/zorvane"},
         [](const Options& o) { return o.moduleDir == "/bbs/doors/zorvane/"; }},
        {{"--module-dir=/bbs/z/"}, [](const Options& o) { return o.moduleDir == "/bbs/z/"; }},
        {{"-m/bbs/z"}, [](const Options& o) { return o.moduleDir == "/bbs/z/"; }},
        {{"-d", "/bbs/data"}, [](const Options& o) { return o.dataDir == "/bbs/data/"; }},
        {{"--log", "/var/log/z.log"},
         [](const Options& o) { return o.logFile == "/var/log/z.log"; }},
        {{"-N", "7", "--max-nodes", "32"},
         [](const Options& o) { return o.node == 7 && o.maxNodes == 32; }},
        {{"--node", "auto"}, [](const Options& o) { return o.nodeAuto; }},
        {{"--user", "Ann Example", "--alias", "ann"},
         [](const Options& o) { return o.user == "Ann Example" && o.alias == "ann"; }},
        {{"--no-ansi"}, [](const Options& o) { return !o.ansi; }},
        {{"-E", "cp437"}, [](const Options& o) { return o.encoding == OutputEncoding::Cp437; }},
        {{"--encoding=utf8"}, [](const Options& o) { return o.encoding == OutputEncoding::Utf8; }},
        {{"--seed", "4294967295"}, [](const Options& o) { return o.seed == 4294967295U; }},
        {{"--pause-scale", "0", "--idle-timeout", "0"},
         [](const Options& o) { return o.pauseScale == 0 && o.idleTimeout == 0; }},
        {{"-D", "/bbs/node1/door32.sys", "-S", "5", "--telnet"},
         [](const Options& o) {
             return o.dropFile == "/bbs/node1/door32.sys" && o.socketFd == 5 && o.telnet;
         }},
        {{"--user", "--no-ansi"}, [](const Options& o) { return o.user == "--no-ansi" && o.ansi; }},
        {{"-m", "/bbs/z", "--scores", "--json"},
         [](const Options& o) { return o.sysopCommand == "scores" && o.json; }},
        {{"--scores", "--scores"}, [](const Options& o) { return o.sysopCommand == "scores"; }},
        {{"--connect", "127.0.0.1:41234"},
         [](const Options& o) { return o.connectHost == "127.0.0.1" && o.connectPort == 41234; }},
        {{"--connect=[::1]:23"},
         [](const Options& o) { return o.connectHost == "::1" && o.connectPort == 23; }},
        {{"-S", "-1"}, [](const Options& o) { return o.socketFd == -1; }},
    };
    for (const auto& c : cases) {
        Options o;
        std::string error;
        std::string line;
        for (const char* a : c.args) line += std::string(a) + " ";
        EXPECT_EQ(parse(c.args, o, error), ParseOutcome::Run) << line << error;
        EXPECT_TRUE(c.holds(o)) << line;
    }
}

TEST(Options, UsageErrorsNameTheProblem) {
    struct Case {
        std::vector<const char*> args;
        const char* mentions;
    } cases[] = {
        {{"--frobnicate"}, "--frobnicate"},
        {{"-x"}, "-x"},
        {{"stray"}, "stray"},
        {{"--node"}, "needs a value"},
        {{"-m"}, "needs a value"},
        {{"--node", "0"}, "--node"},
        {{"--node", "32768"}, "--node"},
        {{"--node", "3x"}, "3x"},
        {{"--node", ""}, "--node"},
        {{"--node", "+3"}, "--node"},
        {{"--max-nodes", "-1"}, "--max-nodes"},
        {{"--seed", "4294967296"}, "--seed"},
        {{"--pause-scale", "10001"}, "--pause-scale"},
        {{"--pause-scale", "50%"}, "50%"},
        {{"--idle-timeout", "-5"}, "--idle-timeout"},
        {{"--socket", "fd3"}, "--socket"},
        {{"-E", "latin1"}, "latin1"},
        {{"--module-dir", ""}, "empty"},
        {{"--no-ansi=yes"}, "takes no value"},
        {{"--log="}, "--log"},
        {{"--scores=yes"}, "takes no value"},
        {{"--scores", "--who"}, "two commands"},
        {{"--json"}, "--json goes with a sysop command"},
        {{"-m", "/bbs/z", "--json"}, "--json goes with a sysop command"},
        {{"--json", "--check"}, "--scores, --who or --league, not --check"},
        {{"--reset-scores", "--json"}, "--scores, --who or --league, not --reset-scores"},
        {{"--json", "--clear-node", "3"}, "not --clear-node"},
        {{"--bbs", "AB"}, "--bbs goes with --scores"},
        {{"--who", "--bbs", "AB"}, "--bbs goes with --scores, not --who"},
        {{"--clear-node"}, "needs a value"},
        {{"--connect", "localhost"}, "HOST:PORT"},
        {{"--connect", ":23"}, "HOST:PORT"},
        {{"--connect", "localhost:0"}, "--connect"},
        {{"--connect", "localhost:telnet"}, "--connect"},
    };
    for (const auto& c : cases) {
        Options o;
        std::string error;
        EXPECT_EQ(parse(c.args, o, error), ParseOutcome::UsageError) << c.args[0];
        EXPECT_NE(error.find(c.mentions), std::string::npos) << c.args[0] << ": " << error;
    }
}

// A fraction is a number to the sysop who typed it: each message says what
// the option wants whole, its range and a sample.
TEST(Options, ANumberOptionSaysWhatItAccepts) {
    const struct {
        std::vector<const char*> args;
        const char* error;
    } cases[] = {
        {{"--pause-scale", "0.01"},
         "--pause-scale: '0.01' is not a whole percent from 0 to 10000, e.g. 50"},
        {{"--node", "1.5"},
         "--node: '1.5' is not auto or a whole node number from 1 to 32767, e.g. 3"},
        {{"--idle-timeout", "2.5"},
         "--idle-timeout: '2.5' is not a whole number of seconds from 0 to 86400, e.g. 300"},
        {{"--time-left", "1e3"},
         "--time-left: '1e3' is not a whole number of minutes from 0 to 32767, e.g. 60"},
        {{"--connect", "localhost:70000"},
         "--connect: '70000' is not a port number from 1 to 65535, e.g. 2323"},
    };
    for (const auto& c : cases) {
        Options o;
        std::string error;
        EXPECT_EQ(parse(c.args, o, error), ParseOutcome::UsageError) << c.args[0];
        EXPECT_EQ(error, c.error);
    }
}

TEST(Options, HelpVersionAndAnOverlongDataDirectory) {
    Options o;
    std::string error;
    EXPECT_EQ(parse({"-N", "2", "--help"}, o, error), ParseOutcome::Help);
    EXPECT_EQ(parse({"-h"}, o, error), ParseOutcome::Help);
    EXPECT_EQ(parse({"--version"}, o, error), ParseOutcome::Version);
    std::string tooLong(5000, 'd');
    EXPECT_EQ(parse({"-d", tooLong.c_str()}, o, error), ParseOutcome::UsageError)
        << "does not fit the record";
}

}  // namespace
}  // namespace zorvane::door
