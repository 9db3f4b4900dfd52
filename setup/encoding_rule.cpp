// The default character set of the line.
#include "setup/encoding_rule.h"

#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstring>

namespace zorvane::door {

EncodingChoice chooseEncoding(OutputEncoding asked, const LineFacts& line) {
    if (asked == OutputEncoding::Utf8) return {Encoding::Utf8, false};
    if (asked == OutputEncoding::Cp437) return {Encoding::Cp437, false};
    const bool bbs = line.socket || line.telnet || line.dropFile;
    const Encoding usual =
        bbs || !line.outputTerminal || !line.utf8Locale ? Encoding::Cp437 : Encoding::Utf8;
    return {usual, asked == OutputEncoding::Probe || bbs};
}

LineFacts lineFactsNow(const Options& options, bool socket) {
    LineFacts line;
    line.socket = socket;
    // rlogin too is a network line to a BBS caller's terminal.
    line.telnet = options.telnet || options.rlogin;
    line.dropFile = options.dropFile.has_value();
    line.outputTerminal = !socket && ::isatty(STDOUT_FILENO);
    // The locale is loaded only where it can decide: a door started by a
    // BBS spares the dozen system calls of reading it.
    const bool asked =
        options.encoding == OutputEncoding::Utf8 || options.encoding == OutputEncoding::Cp437;
    if (!asked && !line.socket && !line.telnet && !line.dropFile && line.outputTerminal) {
        std::setlocale(LC_CTYPE, "");
        line.utf8Locale = std::strcmp(::nl_langinfo(CODESET), "UTF-8") == 0;
    }
    return line;
}

}  // namespace zorvane::door
