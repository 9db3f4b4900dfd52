// The rows of zorvane's option table and the checks their values pass:
// numbers read whole and kept in range, directories given a final '/'.
#include "setup/option_rules.h"

#include <charconv>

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

// What a value must be, said whole: "0.5" or "50%" is a number to the
// sysop who typed it, so the message names the unit, the range and a
// sample.
struct NumberRule {
    const char* name;  // "--pause-scale"
    const char* what;  // "a whole percent"
    long long min, max;
    const char* example;  // "50"; nullptr: none
};

bool numberInto(const NumberRule& rule, std::string_view v, long long& out, std::string& error) {
    if (parseNumber(v, rule.min, rule.max, out)) return true;
    error = std::string(rule.name) + ": '" + std::string(v) + "' is not " + rule.what + " from " +
            std::to_string(rule.min) + " to " + std::to_string(rule.max);
    if (rule.example != nullptr) error += std::string(", e.g. ") + rule.example;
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
         if (!numberInto({"--node", "auto or a whole node number", 1, 32767, "3"}, v, n, e))
             return false;
         o.node = static_cast<int>(n);
         o.nodeGiven = true;
         o.nodeAuto = false;
         return true;
     }},
    {"max-nodes", 0, true,
     [](Options& o, std::string_view v, std::string& e) {
         long long n = 0;
         if (!numberInto({"--max-nodes", "a whole number of nodes", 1, 32767, "8"}, v, n, e))
             return false;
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
         if (v == "auto") {
             o.encoding = OutputEncoding::Probe;
         } else if (v == "cp437") {
             o.encoding = OutputEncoding::Cp437;
         } else if (v == "utf8") {
             o.encoding = OutputEncoding::Utf8;
         } else {
             e = "--encoding: '" + std::string(v) + "' is not auto, cp437 or utf8";
             return false;
         }
         return true;
     }},
    {"seed", 0, true,
     [](Options& o, std::string_view v, std::string& e) {
         long long n = 0;
         if (!numberInto({"--seed", "a whole number", 0, 4294967295LL, "42"}, v, n, e))
             return false;
         o.seed = static_cast<uint32_t>(n);
         return true;
     }},
    {"pause-scale", 0, true,
     [](Options& o, std::string_view v, std::string& e) {
         long long n = 0;
         if (!numberInto({"--pause-scale", "a whole percent", 0, 10000, "50"}, v, n, e))
             return false;
         o.pauseScale = static_cast<int>(n);
         return true;
     }},
    {"idle-timeout", 0, true,
     [](Options& o, std::string_view v, std::string& e) {
         long long n = 0;
         if (!numberInto({"--idle-timeout", "a whole number of seconds", 0, 86400, "300"}, v, n, e))
             return false;
         o.idleTimeout = static_cast<int>(n);
         return true;
     }},
    {"time-left", 0, true,
     [](Options& o, std::string_view v, std::string& e) {
         long long n = 0;
         if (!numberInto({"--time-left", "a whole number of minutes", 0, 32767, "60"}, v, n, e))
             return false;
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
         if (!numberInto({"--socket", "a descriptor number", -1, 1048576, "3"}, v, n, e))
             return false;
         o.socketFd = static_cast<int>(n);
         return true;
     }},
    {"connect", 0, true,
     [](Options& o, std::string_view v, std::string& e) {
         const std::size_t colon = v.rfind(':');
         std::string_view host = v.substr(0, colon == std::string_view::npos ? 0 : colon);
         if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
             host = host.substr(1, host.size() - 2);  // [::1]:port
         long long port = 0;
         if (colon == std::string_view::npos || host.empty()) {
             e = "--connect: '" + std::string(v) + "' is not HOST:PORT";
             return false;
         }
         if (!numberInto({"--connect", "a port number", 1, 65535, "2323"}, v.substr(colon + 1),
                         port, e))
             return false;
         o.connectHost = std::string(host);
         o.connectPort = static_cast<int>(port);
         return true;
     }},
    {"telnet", 0, false,
     [](Options& o, std::string_view, std::string&) {
         o.telnet = true;
         return true;
     }},
    {"bbs", 0, true,
     [](Options& o, std::string_view v, std::string& e) {
         const bool tag = !v.empty() && v.size() <= 8 &&
                          v.find_first_not_of(
                              "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                              "0123456789") == std::string_view::npos;
         if (!tag) {
             e = "--bbs: '" + std::string(v) +
                 "' is not a member's tag (1 to 8 letters and digits)";
             return false;
         }
         o.bbsTag = std::string(v);
         return true;
     }},
    {"rlogin", 0, false,
     [](Options& o, std::string_view, std::string&) {
         o.rlogin = true;
         return true;
     }},
    {"json", 0, false,
     [](Options& o, std::string_view, std::string&) {
         o.json = true;
         return true;
     }},
};

}  // namespace

const OptionRule* findLongOption(std::string_view name) {
    for (const auto& option : kOptions)
        if (name == option.longName) return &option;
    return nullptr;
}

const OptionRule* findShortOption(char c) {
    for (const auto& option : kOptions)
        if (option.shortName != 0 && option.shortName == c) return &option;
    return nullptr;
}

}  // namespace zorvane::door
