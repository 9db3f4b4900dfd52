// This node's activity text in VOROVU.ON, and the window title that mirrors
// it when the sysop asks for one with OS2DOING.
#include "files/node_activity.h"

#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "files/file_names.h"
#include "host/in_place_rewrite.h"
#include "host/safe_open.h"
#include "host/version.h"

namespace zorvane {

namespace {

constexpr int kSlotSize = 31;
constexpr int kTextSize = kSlotSize - 1;
constexpr int kTitleSize = 12;
constexpr int kAttempts = 10;

// A visit writes its slot at the start and at the end: a file that refuses
// both is worth one line, not two. One process is one visit.
void reportOnce(Host& host, const std::string& path, int error) {
    static std::set<std::string> reported;
    if (!reported.insert(path).second) return;
    host.hostLog(0, "%sCannot write node %d's slot in %s (%s)", kLogPrefix, host.nodeNumber(),
                 path.c_str(), sharedFileError(error));
}

}  // namespace

int writeNodeActivity(Host& host, const char* text) {
    std::string path = nodeActivityPath(host.moduleDirectory());

    if (isOs2Present(host) && host.hostGetEnv("OS2DOING") != nullptr) {
        // A text that opens with the word 0xFFFE keeps it in the file only.
        bool marked =
            static_cast<uint8_t>(text[0]) == 0xFE && static_cast<uint8_t>(text[1]) == 0xFF;
        setWindowTitle(host, marked ? text + 2 : text);
    }

    // Node 0 or below would land before the start of the file, on another
    // program's idea of slot -1.
    int node = host.nodeNumber();
    if (node < 1) return 0;

    char slot[kSlotSize] = {};
    std::size_t length = ::strnlen(text, kTextSize);
    std::memcpy(slot, text, length);

    int maxNodes = host.systemConfig().maxNodes;
    int error = 0;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        error = writeAt(path, static_cast<int64_t>(node - 1) * kSlotSize, slot, kSlotSize);
        if (error == 0) return 1;
        if (error != ENOENT) break;
        std::vector<uint8_t> empty(maxNodes > 0 ? static_cast<std::size_t>(maxNodes) * kSlotSize
                                                : 0);
        error = createExclusive(path, empty.data(), empty.size());
        // Losing the race to another node is fine: its file is as good.
        if (error != 0 && error != EEXIST) break;
    }
    reportOnce(host, path, error);
    return 0;
}

int isOs2Present(Host& host) {
    Registers regs;
    regs.ax = 0x4010;
    host.hostInterrupt(0x2F, regs);
    return regs.ax != 0x4010 ? 1 : 0;
}

void setWindowTitle(Host& host, const char* text) {
    char title[kTitleSize + 1] = {};
    std::memcpy(title, text, ::strnlen(text, kTitleSize));
    host.hostSetWindowTitle(title);
}

}  // namespace zorvane
