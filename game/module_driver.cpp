// Start-up in its fixed order, and the two early exits.
#include <string>

#include "files/file_names.h"
#include "files/node_activity.h"
#include "game/machine_screen.h"
#include "game/module.h"
#include "game/title.h"
#include "host/safe_open.h"
#include "terminal/colour_writer.h"

namespace zorvane {

namespace {

constexpr const char* kNoAnsiWarning =
    "\n\nWarning! This PEX needs ANSi for complete functionality.\n";
constexpr const char* kMissingFileWarning =
    "\n\nWarning! The Sysop installed this PEX incorrect.\n";
constexpr const char* kAuthorshipNotice = "(c) 2026 Tarnhollowen Productions";

[[noreturn]] void noAnsiExit(Host& host) {
    showStartupBanner(host, kNoAnsiWarning);
    promptEnter(host);
    host.hostEndModule();
}

[[noreturn]] void missingFileExit(Host& host, const std::string& path) {
    showStartupBanner(host, kMissingFileWarning);
    host.hostPrintf("The file ");
    host.hostSetColour(0x0F);
    host.hostPrintf("%s", path.c_str());
    host.hostSetColour(0x07);
    host.hostPrintf(" has not been found.\n\n");
    promptEnter(host);
    host.hostPrintf("\f");
    host.hostEndModule();
}

}  // namespace

void showStartupBanner(Host& host, const char* warning) {
    host.hostSetColour(0x0F);
    host.hostPrintf("\nZorvane %s", kVersion);
    host.hostSetColour(0x07);
    host.hostPrintf(" \xC4\xC4 ");
    host.hostSetColour(0x0F);
    host.hostPrintf("%s", kAuthorshipNotice);
    host.hostSetColour(0x07);
    host.hostPrintf("%s", warning);
}

void moduleMain(Module& m, int /*argc*/, char** /*argv*/) {
    Host& host = m.host;
    m.keys.installHook();
    host.hostPrintf("\f");
    if ((host.currentUser().userFlags & kUserFlagAnsi) == 0) noAnsiExit(host);

    // The directory is a prefix exactly as the host gives it; a string has
    // room for any directory, where the old 80-byte buffer had not.
    std::string iniPath = settingsPath(host.moduleDirectory());
    // A FIFO or a directory there is no configuration either, and a FIFO
    // would hold the reads up.
    if (!isRegularFile(iniPath)) missingFileExit(host, iniPath);

    m.config = loadMachineConfig(host, iniPath.c_str());
    m.state.coinLeft = m.config.startCredit;
    m.state.inserted = 0;
    writeNodeActivity(host, "Using Zorvane 1.0");

    m.keys.setIdleStrategy(
        selectIdleStrategy(static_cast<uint8_t>(m.config.operatingSystem & 0xFF)));
    host.hostLog(0, "Zorvane %s - Tarnhollowen Productions", kVersion);

    showTitleSequence(host);
    runMachine(m);
}

int moduleEntry(Host& host, int argc, char** argv) {
    Module module(host);
    try {
        moduleMain(module, argc, argv);
    } catch (const ModuleEnded&) {
    }
    return 0;
}

}  // namespace zorvane
