// A small table-driven parser for zorvane's options: long and short names,
// values given as the next word or after '='. The rows are option_rules';
// the sysop commands (--scores, --who, ...) are sysop_commands'.
#include "door/options.h"

#include <string_view>

#include "setup/option_rules.h"
#include "sysop/sysop_commands.h"

namespace zorvane::door {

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
           "  -E, --encoding auto|cp437|utf8\n"
           "                         auto asks the caller's terminal (the default with\n"
           "                         a drop file, a socket or --telnet; cp437 when it\n"
           "                         does not answer); else utf8 when standard output\n"
           "                         is a terminal under a UTF-8 locale, or cp437\n"
           "      --seed N           seed the reels (reproducible visits)\n"
           "      --pause-scale P    percent of every pause (default 100; 0 = none)\n"
           "      --idle-timeout S   seconds without a key before the visit ends\n"
           "                         (default 300; 0 = never)\n"
           "  -D, --dropfile FILE    the BBS's drop file (DOOR32.SYS, DOOR.SYS,\n"
           "                         DORINFOn.DEF), or the directory holding it;\n"
           "                         options given here win over it\n"
           "  -S, --socket FD        the caller's socket, inherited from the BBS\n"
           "                         (default: DOOR32.SYS's handle when it is an open\n"
           "                         socket; -1, a handle not open, or none: standard\n"
           "                         input and output)\n"
           "      --connect HOST:PORT\n"
           "                         connect to the port the BBS opened for this\n"
           "                         caller and talk there (ENiGMA's socket doors)\n"
           "      --telnet           speak telnet on the line (a raw telnet socket)\n"
           "      --rlogin           a door server's line: the rlogin handshake names\n"
           "                         the caller and the member BBS, MEMBERS.INI\n"
           "                         says who is let in\n"
           "  -h, --help             this text\n"
           "      --version          the program's name and version\n"
           "\n"
           "Sysop commands (no caller; they read the same -m and -d):\n"
           "      --scores           print the high-score table (--json: as JSON;\n"
           "                         --bbs TAG: a door server's member BBS's table)\n"
           "      --reset-scores     put the high-score table back to its ten default\n"
           "                         places, keeping the old one as ZORVANE.SCO.bak\n"
           "      --clear-node N     empty node N's slot in VOROVU.ON, left by a door\n"
           "                         that was killed (refused while N is in play)\n"
           "      --who              the nodes in play, from VOROVU.ON (--json: as\n"
           "                         JSON); a slot whose node lock is free is stale\n"
           "      --league-export    queue this system's league packet for the mailer\n"
           "      --league-import    take the league packets from the secure inbound\n"
           "      --league           print the league table, ZORVANE.LEA (--json: as JSON)\n"
           "      --bulletins DIR    write the score bulletins (ANSI, text, HTML, JSON)\n"
           "                         into DIR now; BULLETIN.INI keeps them fresh\n"
           "      --check            read the setup as a visit would (with -D: the\n"
           "                         drop file too) and say what is found; exit 0\n"
           "                         when a visit would start and keep what it\n"
           "                         records, 1 when not\n"
           "      --member-secret    read a member BBS's secret from standard input\n"
           "                         and print its hash for MEMBERS.INI\n";
}

ParseOutcome parseOptions(int argc, const char* const* argv, Options& options, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        const OptionRule* option = nullptr;
        const SysopCommand* command = nullptr;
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
            option = findLongOption(name);
            if (option == nullptr) command = findSysopCommand(name);
        } else if (arg.size() >= 2 && arg[0] == '-' && arg[1] != '-') {
            option = findShortOption(arg[1]);
            shown = std::string(arg.substr(0, 2));
            if (arg.size() > 2) inlineValue = arg.substr(2);
        } else {
            error = "unexpected argument '" + std::string(arg) + "'";
            return ParseOutcome::UsageError;
        }
        if (option == nullptr && command == nullptr) {
            error = "unknown option '" + shown + "'";
            return ParseOutcome::UsageError;
        }
        std::string_view value;
        if (option != nullptr ? option->takesValue : command->takesValue) {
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
        const bool set = option != nullptr ? option->set(options, value, error)
                                           : chooseSysopCommand(options, *command, value, error);
        if (!set) return ParseOutcome::UsageError;
    }
    // Alone it would start a caller's visit in the current directory; with
    // a command that prints no JSON, a script would take text for it.
    const SysopCommand* chosen = findSysopCommand(options.sysopCommand);
    if (options.json && (chosen == nullptr || !chosen->printsJson)) {
        error = "--json goes with a sysop command: --scores, --who or --league";
        if (chosen != nullptr) error += ", not --" + options.sysopCommand;
        return ParseOutcome::UsageError;
    }
    // Only the score table is kept per member BBS.
    if (!options.bbsTag.empty() && options.sysopCommand != "scores") {
        error = "--bbs goes with --scores";
        if (chosen != nullptr) error += ", not --" + options.sysopCommand;
        return ParseOutcome::UsageError;
    }
    return ParseOutcome::Run;
}

}  // namespace zorvane::door
