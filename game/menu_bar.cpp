// The menu bar's row and the counters, drawn from the stored strings.
#include "game/menu_bar.h"

#include <cstring>

#include "game/machine_screen_text.h"
#include "terminal/colour_writer.h"
#include "terminal/idle.h"

namespace zorvane {

void drawCounters(Module& m) {
    Host& host = m.host;
    host.hostGotoXY(45, 5);
    host.hostSetColour(0x0F);
    host.hostPrintf("%5i", m.state.coinLeft);
    host.hostGotoXY(64, 5);
    host.hostSetColour(0x0F);
    host.hostPrintf("%5i", m.state.inserted);
}

void redrawMenuBar(Module& m) {
    m.host.hostGotoXY(1, kMenuRow);
    writeColoured(m.host, kMenuBarText);
}

void clearMenuRow(Host& host) {
    host.hostGotoXY(1, kMenuRow);
    host.hostSetColour(0x00);
    host.hostClearToEol();
}

MenuNext showMenuNotice(Module& m, int column, const char* text) {
    clearMenuRow(m.host);
    m.host.hostGotoXY(column, kMenuRow);
    writeColoured(m.host, text);
    pauseFor(m.host, 1000);
    redrawMenuBar(m);
    return MenuNext::Counters;
}

MenuNext showMenuNotice(Module& m, int column, const char* head, const char* numberFormat,
                        long number, const char* tail) {
    Host& host = m.host;
    clearMenuRow(host);
    host.hostGotoXY(column, kMenuRow);
    writeColoured(host, head);
    // The message's own format ("%i" or "%ld"): give printf the type it names.
    if (std::strchr(numberFormat, 'l') != nullptr) {
        host.hostPrintf(numberFormat, number);
    } else {
        host.hostPrintf(numberFormat, static_cast<int>(number));
    }
    writeColoured(host, tail);
    pauseFor(host, 1000);
    redrawMenuBar(m);
    return MenuNext::Counters;
}

}  // namespace zorvane
