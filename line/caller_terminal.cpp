// The caller's terminal as the sysop reads of it.
#include "line/caller_terminal.h"

#include <algorithm>
#include <cctype>

namespace zorvane::door {

namespace {

// Names from BBS terminals' TTYPE answers; matched whole, ignoring case.
constexpr std::string_view kBbsTerminals[] = {
    "syncterm", "netrunner", "ansi-bbs", "ansi", "pcansi", "pc-ansi",
};

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

const char* sourceText(EncodingSource source) {
    switch (source) {
        case EncodingSource::Given:
            return "given";
        case EncodingSource::Default:
            return "default";
        case EncodingSource::Probe:
            return "probe";
        case EncodingSource::TerminalName:
            return "terminal name";
        case EncodingSource::NoAnsi:
            return "no ANSI";
    }
    return "?";
}

const char* sizeText(SizeSource source) {
    switch (source) {
        case SizeSource::None:
            return "";
        case SizeSource::Pty:
            return "pty";
        case SizeSource::Naws:
            return "NAWS";
        case SizeSource::Rlogin:
            return "rlogin";
        case SizeSource::Probe:
            return "probe";
    }
    return "?";
}

}  // namespace

bool namesBbsTerminal(std::string_view name) {
    return std::any_of(std::begin(kBbsTerminals), std::end(kBbsTerminals),
                       [name](std::string_view known) { return sameIgnoringCase(name, known); });
}

Encoding encodingFor(ProbeVerdict verdict) {
    return verdict == ProbeVerdict::Utf8 ? Encoding::Utf8 : Encoding::Cp437;
}

std::string terminalLogText(const CallerTerminal& t) {
    std::string out = "terminal ";
    out += t.encoding == Encoding::Utf8 ? "utf8" : "cp437";
    out += " (";
    out += sourceText(t.encodingFrom);
    if (t.encodingFrom == EncodingSource::Probe) {
        out += ": ";
        out += verdictName(t.verdict);
    }
    if (t.late) out += ", late reply";
    if (t.answerUs >= 0) {
        // Tenths of a millisecond: a local terminal answers well inside one.
        const int64_t tenths = (t.answerUs + 50) / 100;
        out += " in " + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " ms";
    }
    out += "), ";
    if (t.size) {
        out += std::to_string(t.size->columns) + " x " + std::to_string(t.size->rows) + " (" +
               sizeText(t.sizeFrom) + ")";
    } else {
        out += "size unknown";
    }
    if (t.name) out += ", named " + *t.name;
    return out;
}

}  // namespace zorvane::door
