// The machine screen and its menu loop. The loop is flat: a command returns
// what to redraw and the loop goes on, so a long visit runs in fixed stack.
#include "game/machine_screen.h"

#include <array>

#include "files/bbs_score_screen.h"
#include "files/high_scores.h"
#include "files/node_activity.h"
#include "game/coin_slot.h"
#include "game/help_screen.h"
#include "game/machine_screen_text.h"
#include "game/menu_bar.h"
#include "game/spin.h"
#include "host/version.h"
#include "league/league_screen.h"
#include "terminal/colour_writer.h"

namespace zorvane {

namespace {

enum class KeyAction { MoveLeft, MoveRight, Select };

struct KeyBinding {
    int16_t code;
    KeyAction action;
    int16_t item;  // for Select
};

// Searched in this order; the first match acts.
constexpr std::array<KeyBinding, 14> kKeyTable{{
    {'4', KeyAction::MoveLeft, 0},
    {'6', KeyAction::MoveRight, 0},
    {'H', KeyAction::Select, kHelp},
    {'I', KeyAction::Select, kInsertCoin},
    {'P', KeyAction::Select, kPlay},
    {'Q', KeyAction::Select, kQuit},
    {'S', KeyAction::Select, kHighScores},
    {'h', KeyAction::Select, kHelp},
    {'i', KeyAction::Select, kInsertCoin},
    {'p', KeyAction::Select, kPlay},
    {'q', KeyAction::Select, kQuit},
    {'s', KeyAction::Select, kHighScores},
    {keys::kLeft, KeyAction::MoveLeft, 0},
    {keys::kRight, KeyAction::MoveRight, 0},
}};

// A damaged selection (never expected) falls back to Play rather than
// indexing past the item table.
int16_t currentItem(const MachineState& state) {
    return state.selectedItem >= kPlay && state.selectedItem <= kQuit ? state.selectedItem
                                                                      : int16_t{kPlay};
}

void highlight(Module& m, int16_t item) {
    Host& host = m.host;
    const MenuItemText& text = kMenuItems[item];
    host.hostGotoXY(text.column, kMenuRow);
    writeColoured(host, text.highlighted);
    host.hostGotoXY(12, 5);
    if (text.display != nullptr) {
        writeColoured(host, text.display);
    } else {
        writeColoured(host, kScoreLabel);
        host.hostPrintf("%5i ", m.state.coinLeft);
    }
}

void unhighlight(Host& host, int16_t item) {
    host.hostGotoXY(kMenuItems[item].column, kMenuRow);
    writeColoured(host, kMenuItems[item].plain);
}

[[noreturn]] void escapeExit(Host& host) {
    host.hostSetColour(0x00);
    for (int row = 24; row >= 1; --row) {
        host.hostGotoXY(1, row);
        host.hostClearToEol();
    }
    host.hostGotoXY(1, 3);
    // The caller has gone: a slot left saying "Using Zorvane" would show a
    // ghost to every program that reads who is online.
    writeNodeActivity(host, "");
    host.hostLog(0, "%scaller left with Escape", kLogPrefix);
    host.hostEndModule();
}

void applyKey(Module& m, int16_t key) {
    MachineState& state = m.state;
    int16_t item = currentItem(state);
    for (const KeyBinding& binding : kKeyTable) {
        if (binding.code != key) continue;
        switch (binding.action) {
            case KeyAction::MoveLeft:
                state.selectedItem = item == kPlay ? int16_t{kQuit} : int16_t(item - 1);
                break;
            case KeyAction::MoveRight:
                state.selectedItem = item == kQuit ? int16_t{kPlay} : int16_t(item + 1);
                break;
            case KeyAction::Select:
                state.selectedItem = binding.item;
                // When the type-ahead buffer is full the letter only moves
                // the highlight; Enter then runs the item.
                m.keys.pushLocalKey(keys::kEnter);
                break;
        }
        return;
    }
}

// The machine screen left out under a key flood (hostFloodWaiting): drawn
// before a key has to be waited for, or a command draws onto it. The menu
// is drawn all the same, so the colour it leaves is the one the next
// screen starts from; the items the highlight has left since then stand on
// the bar in their plain texts, which differ from the bar's own, and go
// back on when the screen is drawn.
struct OwedScreen {
    bool owed = false;
    unsigned leftItems = 0;  // a bit per MenuItem
};

void drawOwedScreen(Module& m, OwedScreen& screen) {
    drawMachineScreen(m);
    for (int16_t item = kPlay; item <= kQuit; ++item)
        if ((screen.leftItems & (1u << item)) != 0) unhighlight(m.host, item);
    screen = {};
}

// Highlights, reads and moves until Enter; Escape leaves the module.
void waitForCommand(Module& m, OwedScreen& screen) {
    int16_t lastKey = 0;
    while (lastKey != keys::kEnter) {
        if (screen.owed && !m.host.hostFloodWaiting(nullptr)) drawOwedScreen(m, screen);
        highlight(m, currentItem(m.state));
        m.host.hostGotoXY(1, 1);
        lastKey = m.keys.readKey();
        if (lastKey == keys::kEscape) escapeExit(m.host);
        unhighlight(m.host, currentItem(m.state));
        if (screen.owed) screen.leftItems |= 1u << currentItem(m.state);
        applyKey(m, lastKey);
    }
}

// Only these commands clear the screen before they draw.
bool switchesScreen(int16_t item) {
    return item == kHighScores || item == kHelp;
}

MenuNext runCommand(Module& m) {
    switch (currentItem(m.state)) {
        case kPlay:
            return spinAndPay(m);
        case kInsertCoin:
            return insertCoin(m);
        case kHighScores:
            showScores(m.host);
            // A door server's caller sees the own BBS's table after Enter;
            // with a league set up, the league's table follows.
            showBbsScores(m.host);
            showLeagueScores(m.host);
            return MenuNext::WholeScreen;
        case kHelp:
            showHelpScreen(m.host);
            return MenuNext::WholeScreen;
        case kQuit:
        default:
            quitMachine(m);
    }
}

}  // namespace

void runMachine(Module& m) {
    drawMachineScreen(m);
    OwedScreen screen;
    for (;;) {
        waitForCommand(m, screen);
        if (const int16_t item = currentItem(m.state); screen.owed && !switchesScreen(item)) {
            // The others draw onto the machine screen: it must be there, as
            // the menu loop leaves it when a command starts.
            drawOwedScreen(m, screen);
            highlight(m, item);
            unhighlight(m.host, item);
        }
        if (runCommand(m) == MenuNext::WholeScreen) {
            // Left out when the keys that wait would take the caller off it.
            screen = {m.host.hostFloodWaiting(nullptr), 0};
            if (!screen.owed) drawMachineScreen(m);
        } else {
            drawCounters(m);
        }
    }
}

void drawMachineScreen(Module& m) {
    m.host.hostPrintf("\f");
    for (const char* row : kMachineScreen) writeColoured(m.host, row);
    drawCounters(m);
}

}  // namespace zorvane
