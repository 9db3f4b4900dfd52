// The door host: runs the module for one caller over a Connection. Output
// goes through the screen writer into one buffer, written once per screen;
// input is read in blocks, extended keys are recognised and handed to the
// module's hook; every wait also watches the inactivity limit, a hang-up and
// the termination signals, and ends the visit when one of them says so.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "door/clock.h"
#include "door/connection.h"
#include "door/dos_services.h"
#include "door/encoding.h"
#include "door/screen_writer.h"
#include "host/host.h"
#include "host/type_ahead.h"

namespace zorvane::door {

struct DoorSettings {
    std::string moduleDir = "./";  // ends in '/'
    std::string dataDir = "./";    // ends in '/'
    int node = 1;
    int maxNodes = 1;
    std::string realName;
    std::string alias;
    bool ansi = true;
    Encoding encoding = Encoding::Cp437;
    std::optional<uint32_t> seed;
    int pauseScale = 100;   // percent of every interval wait
    int idleTimeout = 300;  // seconds without a key; 0 = never
    // What the BBS says is left of the caller's time; none: no limit.
    std::optional<int> minutesLeft;
    // The caller sits at this very terminal: the window title may be set.
    bool localTerminal = false;
};

// Why the host, not the module, ended the visit.
enum class EndReason { None, Inactivity, TimeUp, CarrierLost, Signal };

class DoorHost : public Host, private DosMachine {
  public:
    // Waits up to this long for a byte when a poll finds nothing, so that
    // the module's 1000-poll ESC wait spans about 60 ms.
    static constexpr int64_t kPollWaitUs = 60;
    // Empty polls in a row (with no idle call between) after which the
    // module is taken to be spinning; each further empty poll waits up to
    // kIdleWaitUs. Twice the ESC budget, so an ESC wait is never slowed.
    static constexpr long kHogThreshold = 2000;
    // The longest an idle call, or a spinning poll, gives away.
    static constexpr int64_t kIdleWaitUs = 100'000;
    // How long the start of a sequence (ESC, ESC O, ESC [ 3) is held back
    // from the module while the rest may still be on its way.
    static constexpr int64_t kPrefixHoldUs = 100'000;
    // The bell rings this long before the inactivity limit.
    static constexpr int64_t kBellBeforeUs = 10'000'000;
    // The caller is told this long before the time left runs out.
    static constexpr int64_t kTimeWarningUs = 60'000'000;
    // Bytes kept unread at most; a flood beyond it is dropped.
    static constexpr std::size_t kMaxBufferedInput = 64 * 1024;

    DoorHost(Connection& connection, Clock& clock, const DoorSettings& settings);

    // Where hostLog's lines go (the activity log); none by default.
    std::function<void(std::string_view)> logSink;
    // The termination signal that came, or 0; main wires terminal_mode's.
    std::function<int()> signalPending = [] { return 0; };

    // Brings the caller's screen up to date: one write.
    void flush();
    // The last flush of a visit: the screen, then the terminal's own colours.
    void finish();
    EndReason endReason() const { return endReason_; }
    const ScreenWriter& writer() const { return writer_; }

    // --- Host -------------------------------------------------------------
    void hostPutChar(uint8_t ch) override;
    void hostSetColour(uint8_t attr) override;
    void hostGotoXY(int x, int y) override;
    void hostClearToEol() override;
    int hostPollKey() override;
    int hostWaitKeyFrom(const char* keys) override;
    void hostInstallHandler(int kind, KeyHandler handler, void* context) override;
    int hostReadIniValue(const char* file, const char* key, char* buffer, int maxLength) override;
    void hostInterrupt(int number, Registers& regs) override;
    int hostRand() override;
    const char* hostGetEnv(const char* name) override;
    void hostSetWindowTitle(const char* title) override;
    const CurrentUser& currentUser() const override { return user_; }
    const SystemConfig& systemConfig() const override { return system_; }
    int16_t nodeNumber() const override { return node_; }
    const char* moduleDirectory() const override { return moduleDir_.c_str(); }

  protected:
    void hostWrite(std::string_view text) override;
    void hostLogLine(int level, std::string_view line) override;

  private:
    // DosMachine
    void intervalWait(uint32_t milliseconds) override;
    bool storeKey(uint8_t ch) override;
    void giveIdleTime() override;

    // The one place that waits: flushes, then waits up to timeoutUs
    // (negative: no limit) or until more than returnAbove bytes are
    // buffered. Ends the visit on a signal, a hang-up or inactivity.
    // True when it returned for input.
    bool wait(int64_t timeoutUs, std::size_t returnAbove);
    // Reads what is waiting into the input buffer, without blocking.
    void pump();
    void checkEnds();
    // When checkEnds next has something to do, on the clock; INT64_MAX: never.
    int64_t nextTimerUs() const;
    // One line on the bottom row; unless it is the last of the visit, the
    // module's cursor and colour are put back.
    void showNotice(std::string_view text, bool last);
    [[noreturn]] void endVisit(EndReason reason, const std::string& logText);
    void writeDirect(std::string_view bytes);
    int takeInputByte();

    Connection& connection_;
    Clock& clock_;
    ScreenWriter writer_;
    bool dirty_ = false;
    std::string input_;
    TypeAheadBuffer typeAhead_;
    bool lost_ = false;
    EndReason endReason_ = EndReason::None;

    int pauseScale_;
    int64_t idleLimitUs_;
    int64_t lastInputUs_;
    bool bellRung_ = false;
    int64_t timeUpAtUs_ = -1;  // -1: no time limit
    bool timeWarned_ = false;
    long emptyPolls_ = 0;
    bool idleFoundNothing_ = false;
    int64_t prefixSinceUs_ = -1;
    // The last key handed out was ESC: the module is in its ESC wait and
    // must get the next byte as it comes, not held back.
    bool gaveEscape_ = false;

    KeyHandler hook_ = nullptr;
    void* hookContext_ = nullptr;
    std::mt19937 rng_;
    bool localTerminal_;

    CurrentUser user_{};
    SystemConfig system_{};
    int16_t node_;
    std::string moduleDir_;
};

}  // namespace zorvane::door
