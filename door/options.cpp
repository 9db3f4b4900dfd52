// A small table-driven parser for zorvane's options: long and short names,
// values given as the next word or after '=', numbers checked whole.
#include "door/options.h"

#include <charconv>
#include <cstring>
#include <string_view>

#include "host/caller_data.h"

namespace zorvane::door {

namespace {

bool parseNumber(std::string_view text, long long min, long long max, long long& out) {
    long long v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return false;
    if (v < min || v > max) return false;
    out = v;
    return true;
}

std::string withSlash(std::string_view dir) {
    std::string d(dir);
    if (d.back() != '/') d.push_back('/');
    return d;
}

using Setter = bool (*)(Options&, std::string_view value, std::string& error);

struct OptionRule {
    const char* longName;
    char shortName;  // 0: none
    bool takesValue;
    Setter set;
};

bool numberInto(std::string_view name, std::string_view v, long long min, long long max,
                long long& out, std::string& error) {
    if (parseNumber(v, min, max, out)) return true;
    error = std::string(name) + ": '" + std::string(v) + "' is not a number from " +
            std::to_string(min) + " to " + std::to_string(max);
    return false;
}

bool directoryInto(std::string_view name, std::string_view v, std::string& out,
                   std::string& error) {
    if (v.empty()) {
        error = std::string(name) + ": the directory is empty";
        return false;
    }
    out = withSlash(v);
    return true;
}

const OptionRule kOptions[] = {
    {"module-dir", 'm', true,
     [](Options& o, std::string_view v, std::string& e) {
         return directoryInto("--module-dir", v, o.moduleDir, e);
     }},
    {"data-dir", 'd', true,
     [](Options& o, std::string_view v, std::string& e) {
         std::string dir;
         if (!directoryInto("--data-dir", v, dir, e)) return false;
         // The directory lives inside the BBS's system record, NUL included.
         if (dir.size() >= sizeof(SystemConfig::dataDirectory)) {
             e = "--data-dir: the path is too long";
             return false;
         }
         o.dataDir = dir;
         return true;
     }},
    {"log", 0, true,
     [](Options& o, std::string_view v, std::string& e) {
         if (v.empty()) {
             e = "--log: the file name is empty";
             return false;
         }
         o.logFile = std::string(v);
         return true;
     }},
    {"node", 'N', true,
     [](Options& o, std::string_view v, std::string& e) {
         if (v == "auto") {
             o.nodeAuto = true;
             o.nodeGiven = false;
             return true;
         }
         long long n = 0;
         if (!numberInto("--node", v, 1, 32767, n, e)) return false;
         o.node = static_cast<int>(n);
         o.nodeGiven = true;
         o.nodeAuto = false;
         return true;
     }},
    {"max-nodes", 0, true,
     [](Options& o, std::string_view v, std::string& e) {
         long long n = 0;
         if (!numberInto("--max-nodes", v, 1, 32767, n, e)) return false;
         o.maxNodes = static_cast<int>(n);
         return true;
     }},
    {"user", 0, true,
     [](Options& o, std::string_view v, std::string&) {
         o.user = std::string(v);
         return true;
     }},
    {"alias", 0, true,
     [](Options& o, std::string_view v, std::string&) {
         o.alias = std::string(v);
         o.aliasGiven = true;
         return true;
     }},
    {"no-ansi", 0, false,
     [](Options& o, std::string_view, std::string&) {
         o.ansi = false;
         o.ansiGiven = true;
         return true;
     }},
    {"encoding", 'E', true,
     [](Options& o, std::string_view v, std::string& e) {
         if (v == "cp437") {
             o.encoding = OutputEncoding::Cp437;
         } else if (v == "utf8") {
             o.encoding = OutputEncoding::Utf8;
         } else {
             e = "--encoding: '" + std::string(v) + "' is neither cp437 nor utf8";
             return false;
         }
         return true;
     }},
    {"seed", 0, true,
     [](Options& o, std::string_view v, std::string& e) {
         long long n = 0;
         if (!numberInto("--seed", v, 0, 4294967295LL, n, e)) return false;
         o.seed = static_cast<uint32_t>(n);
         return true;
     }},
    {"pause-scale", 0, true,
     [](Options& o, std::string_view v, std::string& e) {
         long long n = 0;
         if (!numberInto("--pause-scale", v, 0, 10000, n, e)) return false;
         o.pauseScale = static_cast<int>(n);
         return true;
     }},
    {"idle-timeout", 0, true,
     [](Options& o, std::string_view v, std::string& e) {
         long long n = 0;
         if (!numberInto("--idle-timeout", v, 0, 86400, n, e)) return false;
         o.idleTimeout = static_cast<int>(n);
         return true;
     }},
    {"time-left", 0, true,
     [](Options& o, std::string_view v, std::string& e) {
         long long n = 0;
         if (!numberInto("--time-left", v, 0, 32767, n, e)) return false;
         o.minutesLeft = static_cast<int>(n);
         return true;
     }},
    {"dropfile", 'D', true,
     [](Options& o, std::string_view v, std::string& e) {
         if (v.empty()) {
             e = "--dropfile: the file name is empty";
             return false;
         }
         o.dropFile = std::string(v);
         return true;
     }},
    {"socket", 'S', true,
     [](Options& o, std::string_view v, std::string& e) {
         long long n = 0;
         if (!numberInto("--socket", v, 0, 1048576, n, e)) return false;
         o.socketFd = static_cast<int>(n);
         return true;
     }},
    {"telnet", 0, false,
     [](Options& o, std::string_view, std::string&) {
         o.telnet = true;
         return true;
     }},
};

const OptionRule* findLong(std::string_view name) {
    for (const auto& option : kOptions)
        if (name == option.longName) return &option;
    return nullptr;
}

const OptionRule* findShort(char c) {
    for (const auto& option : kOptions)
        if (option.shortName != 0 && option.shortName == c) return &option;
    return nullptr;
}

}  // namespace

const char* usageText() {
    // Kept within 79 columns: a BBS terminal is 80 wide.
    return "usage: zorvane [OPTIONS]\n"
           "  -m, --module-dir DIR   ZORVANE.INI and VOROVU.ON live here (default: .)\n"
           "  -d, --data-dir DIR     BBS data directory, holding ZORVANE.SCO\n"
           "                         (default: the module directory)\n"
           "      --log FILE         activity log (default: ZORVANE.LOG in the module\n"
           "                         directory)\n"
           "  -N, --node N|auto      node number (default: the drop file's, else 1);\n"
           "                         auto: the lowest node from 1 to --max-nodes\n"
           "                         that no other zorvane holds (exit 3 if none)\n"
           "      --max-nodes N      nodes of the BBS (default 1)\n"
           "      --user NAME        the caller's real name (default: the drop file's,\n"
           "                         else the login name)\n"
           "      --alias NAME       the caller's alias (default: the drop file's)\n"
           "      --no-ansi          the caller's terminal has no ANSI\n"
           "      --time-left MIN    minutes the caller has left (default: the drop\n"
           "                         file's, else no limit)\n"
           "  -E, --encoding cp437|utf8\n"
           "                         (default utf8 when standard output is a terminal\n"
           "                         under a UTF-8 locale and --telnet is off, else\n"
           "                         cp437)\n"
           "      --seed N           seed the reels (reproducible visits)\n"
           "      --pause-scale P    percent of every pause (default 100; 0 = none)\n"
           "      --idle-timeout S   seconds without a key before the visit ends\n"
           "                         (default 300; 0 = never)\n"
           "  -D, --dropfile FILE    the BBS's drop file (DOOR32.SYS, DOOR.SYS,\n"
           "                         DORINFOn.DEF), or the directory holding it;\n"
           "                         options given here win over it\n"
           "  -S, --socket FD        the caller's socket, inherited from the BBS\n"
           "                         (default: DOOR32.SYS's handle when it is an open\n"
           "                         socket, else standard input and output)\n"
           "      --telnet           speak telnet on the line (a raw telnet socket)\n"
           "  -h, --help             this text\n"
           "      --version          the program's name and version\n";
}

ParseOutcome parseOptions(int argc, const char* const* argv, Options& options, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        const OptionRule* option = nullptr;
        std::optional<std::string_view> inlineValue;
        std::string shown(arg);
        if (arg == "-h" || arg == "--help") return ParseOutcome::Help;
        if (arg == "--version") return ParseOutcome::Version;
        if (arg.size() > 2 && arg.substr(0, 2) == "--") {
            std::string_view name = arg.substr(2);
            if (auto eq = name.find('='); eq != std::string_view::npos) {
                inlineValue = name.substr(eq + 1);
                name = name.substr(0, eq);
                shown = "--" + std::string(name);
            }
            option = findLong(name);
        } else if (arg.size() >= 2 && arg[0] == '-' && arg[1] != '-') {
            option = findShort(arg[1]);
            shown = std::string(arg.substr(0, 2));
            if (arg.size() > 2) inlineValue = arg.substr(2);
        } else {
            error = "unexpected argument '" + std::string(arg) + "'";
            return ParseOutcome::UsageError;
        }
        if (option == nullptr) {
            error = "unknown option '" + shown + "'";
            return ParseOutcome::UsageError;
        }
        std::string_view value;
        if (option->takesValue) {
            if (inlineValue) {
                value = *inlineValue;
            } else if (i + 1 < argc) {
                value = argv[++i];
            } else {
                error = shown + " needs a value";
                return ParseOutcome::UsageError;
            }
        } else if (inlineValue) {
            error = shown + " takes no value";
            return ParseOutcome::UsageError;
        }
        if (!option->set(options, value, error)) return ParseOutcome::UsageError;
    }
    return ParseOutcome::Run;
}

}  // namespace zorvane::door
