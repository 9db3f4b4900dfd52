// The host the tests run the module on: scripted keys, a virtual clock that
// pauses cost nothing on, a record of the calls, and a virtual screen.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/screen_model.h"
#include "host/type_ahead.h"

namespace zorvane::testing {

// The script ran dry while the module still waited for a key.
struct ScriptExhausted : std::runtime_error {
    ScriptExhausted() : std::runtime_error("key script exhausted") {}
};

class TestHost : public Host {
  public:
    TestHost();

    // --- script -----------------------------------------------------------
    // Bytes the caller types, in order.
    TestHost& keys(std::string_view bytes);
    TestHost& key(uint8_t ch);
    // n polls that find nothing before the next item.
    TestHost& gap(int polls);
    // The host hands an extended key to the installed handler at this point.
    TestHost& hook(int16_t code);
    // A caller flooding keys: hostFloodWaiting says true when one of the
    // keys asked for (any key for null) comes before the script's next gap,
    // or a local key waits for a poll. Not recorded among the calls.
    bool flooding = false;
    // What happens when the module waits and the script is empty: throw
    // ScriptExhausted (default), or end the module as a hang-up would.
    bool endWhenExhausted = false;
    // Empty polls in a row, with the script empty, before giving up.
    long exhaustedAfterPolls = 100000;

    // --- the record -------------------------------------------------------
    // One entry per call, e.g. "gotoXY 45,5", "setColour 0F", "print \f",
    // "putChar 41", "int 15 ax=1000 bx=0000 cx=0000 dx=0000", "log ...".
    std::vector<std::string> calls;
    bool recordOutput = true;  // putChar/print/setColour/gotoXY/clearToEol
    bool recordPolls = false;  // "poll" and "poll 41"
    std::vector<std::string> logLines;
    std::vector<std::string> windowTitles;
    std::vector<std::string> iniReads;  // "file|key"
    long pollCount = 0;
    long idleCalls = 0;
    // Everything printed or put, as bytes, in order.
    std::string output;
    std::vector<std::string> callsStartingWith(std::string_view prefix) const;

    // --- the world --------------------------------------------------------
    ScreenModel screen;
    uint64_t clockMs = 0;                          // advanced by the interval wait, INT 15h AH=83h
    std::map<std::string, std::string> iniValues;  // by key, exact case
    std::map<std::string, std::string> environment;
    std::deque<int> randValues;  // given out first; then a seeded generator
    std::mt19937 generator{12345};
    bool os2Present = true;
    CurrentUser user{};
    SystemConfig system{};
    int16_t node = 1;
    std::string moduleDir = "./";
    // A door server's caller: the member BBS (empty: an ordinary visit).
    std::string bbsTag, bbsName;
    TypeAheadBuffer typeAhead;

    void setUser(std::string_view realName, std::string_view alias = "", bool ansi = true);
    void setDataDirectory(std::string_view dir);

    // --- Host -------------------------------------------------------------
    void hostPutChar(uint8_t ch) override;
    void hostSetColour(uint8_t attr) override;
    void hostGotoXY(int x, int y) override;
    void hostClearToEol() override;
    int hostPollKey() override;
    int hostWaitKeyFrom(const char* keys) override;
    bool hostFloodWaiting(const char* keys) override;
    void hostInstallHandler(int kind, KeyHandler handler, void* context) override;
    int hostReadIniValue(const char* file, const char* key, char* buffer, int maxLength) override;
    void hostInterrupt(int number, Registers& regs) override;
    int hostRand() override;
    const char* hostGetEnv(const char* name) override;
    void hostSetWindowTitle(const char* title) override;
    const CurrentUser& currentUser() const override { return user; }
    const SystemConfig& systemConfig() const override { return system; }
    int16_t nodeNumber() const override { return node; }
    const char* moduleDirectory() const override { return moduleDir.c_str(); }
    std::string_view memberBbsTag() const override { return bbsTag; }
    std::string_view memberBbsName() const override { return bbsName; }

    int handlerKind = -1;
    KeyHandler handler = nullptr;
    void* handlerContext = nullptr;

  protected:
    void hostWrite(std::string_view text) override;
    void hostLogLine(int level, std::string_view line) override;

  private:
    struct Item {
        enum Kind { Byte, Gap, Hook } kind;
        int value;
    };
    void record(std::string entry) { calls.push_back(std::move(entry)); }
    void exhausted();
    std::deque<Item> script_;
    long emptyRun_ = 0;
};

// Runs the module on the host; returns what the module entry returned.
int runModule(TestHost& host);

}  // namespace zorvane::testing
