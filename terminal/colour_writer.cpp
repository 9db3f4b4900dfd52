// Walks a stored screen text: colour codes become hostSetColour calls, the
// rest goes out byte by byte; the two Enter prompts and the screen clear.
#include "terminal/colour_writer.h"

namespace zorvane {

namespace {

constexpr char kWaitCode = 0x01;

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void waitForEnter(Host& host) {
    int key = host.hostWaitKeyFrom("\r");
    host.hostPutChar(static_cast<uint8_t>(key));
}

}  // namespace

void writeColoured(Host& host, const char* text) {
    // A text that sets no colour before its first "@" item starts from
    // light grey on black, the screen's ordinary colour.
    int background = 0x0;
    int foreground = 0x7;
    const char* p = text;
    while (*p != '\0') {
        if (*p == kWaitCode) {
            waitForEnter(host);
            ++p;
            continue;
        }
        if (*p != '@') {
            host.hostPutChar(static_cast<uint8_t>(*p));
            ++p;
            continue;
        }
        // Markup: swallowed whole, never shown; a NUL ends it early.
        ++p;
        if (*p == 'X') {
            ++p;
            for (int half = 0; half < 2 && *p != '\0'; ++half, ++p) {
                int digit = hexDigit(*p);
                if (digit < 0) continue;
                (half == 0 ? background : foreground) = digit;
            }
        } else if (*p == 'C') {
            ++p;
            const char* rest = "LS@";
            bool complete = true;
            for (int i = 0; i < 3; ++i) {
                if (*p == '\0') {
                    complete = false;
                    break;
                }
                bool match = *p == rest[i];
                ++p;  // the first differing character belongs to the item too
                if (!match) {
                    complete = false;
                    break;
                }
            }
            if (complete) host.hostPrintf("\f");
        } else if (*p != '\0') {
            ++p;
        }
        host.hostSetColour(static_cast<uint8_t>(background * 16 + foreground));
    }
}

void promptEnter(Host& host) {
    host.hostSetColour(0x07);
    host.hostPrintf("Press [");
    host.hostSetColour(0x0F);
    host.hostPrintf("ENTER");
    host.hostSetColour(0x07);
    host.hostPrintf("] to continue.");
    waitForEnter(host);
}

void promptEnterCentred(Host& host) {
    host.hostSetColour(0x00);
    host.hostPrintf("%s", "                           ");
    host.hostSetColour(0x07);
    host.hostPrintf("Press [");
    host.hostSetColour(0x0F);
    host.hostPrintf("ENTER");
    host.hostSetColour(0x07);
    host.hostPrintf("] to continue");
    waitForEnter(host);
}

void clearScreen(Host& host) {
    host.hostPrintf("\f");
}

bool takeEnterUnseen(Host& host) {
    if (!host.hostFloodWaiting("\r")) return false;
    host.hostWaitKeyFrom("\r");
    // The colour the prompt leaves: a screen may start in it.
    host.hostSetColour(0x07);
    return true;
}

}  // namespace zorvane
