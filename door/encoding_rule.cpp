// The default character set of the line.
#include "door/encoding_rule.h"

#include <langinfo.h>
#include <unistd.h>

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
    line.telnet = options.telnet;
    line.dropFile = options.dropFile.has_value();
    line.outputTerminal = !socket && ::isatty(STDOUT_FILENO);
    line.utf8Locale = std::strcmp(::nl_langinfo(CODESET), "UTF-8") == 0;
    return line;
}

}  // namespace zorvane::door
