// The operations the module asks of its BBS. The module is written against
// this class alone; the door host and the test host implement it.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "host/caller_data.h"

namespace zorvane {

// Thrown by hostEndModule(); the module entry catches it and hands 0 back.
struct ModuleEnded {};

// A DOS register block for hostInterrupt: input and output at once.
struct Registers {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0;
    uint16_t carry = 0, flags = 0;
};

// Handler kind 6: the host hands each extended key to the module.
inline constexpr int kKeyHandlerKind = 6;
using KeyHandler = int (*)(void* context, int16_t code);

class Host {
  public:
    virtual ~Host() = default;

    // Terminal output. "\n" starts the next row at column 1, "\f" clears the
    // screen and homes the cursor; a row written to column 80 goes on at
    // column 1 of the next row.
    virtual void hostPutChar(uint8_t ch) = 0;
    void hostPrintf(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    virtual void hostSetColour(uint8_t attr) = 0;
    virtual void hostGotoXY(int x, int y) = 0;
    virtual void hostClearToEol() = 0;

    // Keys. hostPollKey returns at once: a character 1-255, or 0 for none.
    virtual int hostPollKey() = 0;
    virtual int hostWaitKeyFrom(const char* keys) = 0;
    virtual void hostInstallHandler(int kind, KeyHandler handler, void* context) = 0;
    // Whether a screen about to be drawn may be left out: the caller is
    // flooding keys, far faster than anyone types, and one of keys (any key
    // when null) already waits, so the keys would replace the screen before
    // anyone saw it. A module that leaves a screen out draws it once this
    // says false, before it waits for a key: no caller is left at a screen
    // that was never shown. A host that cannot tell says false.
    virtual bool hostFloodWaiting(const char* /*keys*/) { return false; }

    // The BBS activity log: one line per call, fmt has no line end.
    void hostLog(int level, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
    // The same, but a line already logged this visit is not logged again: a
    // fault that every command meets is told once.
    void hostLogOnce(int level, const char* fmt, ...) __attribute__((format(printf, 3, 4)));

    // Reads the value of key from an INI file into buffer (at most maxLength
    // characters and a NUL). Leaves the empty text for an absent key.
    virtual int hostReadIniValue(const char* file, const char* key, char* buffer,
                                 int maxLength) = 0;

    // DOS, BIOS and multitasker services by interrupt number.
    virtual void hostInterrupt(int number, Registers& regs) = 0;

    // The C library's rand(): 0 or more, much wider than 12.
    virtual int hostRand() = 0;
    virtual const char* hostGetEnv(const char* name) = 0;

    // Sets the title of the node's window (stands in for the OS/2 call).
    virtual void hostSetWindowTitle(const char* title) = 0;

    // Ends the module from any depth; the host gets result 0.
    [[noreturn]] void hostEndModule() { throw ModuleEnded{}; }

    // The caller and the BBS, filled in before the module runs.
    virtual const CurrentUser& currentUser() const = 0;
    virtual const SystemConfig& systemConfig() const = 0;
    virtual int16_t nodeNumber() const = 0;
    virtual const char* moduleDirectory() const = 0;
    // A door server's caller: the member BBS's tag and name, for the BBS's
    // own table. Empty for every other visit.
    virtual std::string_view memberBbsTag() const { return {}; }
    virtual std::string_view memberBbsName() const { return {}; }

  protected:
    // Where hostPrintf and hostLog deliver their formatted text.
    virtual void hostWrite(std::string_view text) = 0;
    virtual void hostLogLine(int level, std::string_view line) = 0;

  private:
    std::set<std::string, std::less<>> loggedOnce_;
};

}  // namespace zorvane
