// The door host: runs the module for one caller over a Connection, and the
// settings it is started with.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "files/ini_reader.h"
#include "files/table_watch.h"
#include "host/host.h"
#include "host/keys.h"
#include "line/caller_terminal.h"
#include "line/connection.h"
#include "line/encoding.h"
#include "line/terminal_probe.h"
#include "line/watched_line.h"
#include "visit/caller_window.h"
#include "visit/clock.h"
#include "visit/door_output.h"
#include "visit/dos_services.h"
#include "visit/input_stage.h"
#include "visit/key_flood.h"
#include "visit/screen_writer.h"
#include "visit/visit_end.h"
#include "visit/visit_limits.h"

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
    // A door server's caller: the member BBS (empty otherwise).
    std::string memberBbsTag, memberBbsName;
};

// The Host the module runs on at a BBS. It wires three stages to the line
// and the clock: input (InputStage), the visit's limits (VisitLimits) and
// output (DoorOutput), and watches the line for a hang-up (WatchedLine).
// wait() is the one place the door waits; it ends the visit on a signal, a
// hang-up or a limit, with the texts of visit_end.
class DoorHost : public Host, public TableWatch, private DosMachine {
  public:
    DoorHost(Connection& connection, Clock& clock, const DoorSettings& settings);

    // Where hostLog's lines go (the activity log); none by default.
    std::function<void(std::string_view)> logSink;
    // The termination signal that came, or 0; main wires terminal_mode's.
    std::function<int()> signalPending = [] { return 0; };
    // A new size of the caller's window since the last call (a SIGWINCH, a
    // NAWS report), or none; main wires the line's.
    std::function<std::optional<TerminalSize>()> windowReport = [] { return std::nullopt; };
    // Called when the visit has rewritten the high-score table; main wires
    // the bulletins' refresh.
    std::function<void()> onTableChanged;

    // Asks the caller's terminal (see TerminalProbe). With askCharset, waits
    // in the one wait until the character set is answered, the limit
    // passes, or decided() says it is known otherwise; the size reply, and
    // any reply after the wait, is taken whenever it comes. False when the
    // visit ended meanwhile (endReason() says why).
    bool probeTerminal(bool askCharset, bool askSize, const std::function<bool()>& decided);
    const std::optional<TerminalProbe>& probe() const { return probe_; }
    // The caller's character set, once decided; cells drawn after it use it.
    void setEncoding(Encoding encoding) { output_.setEncoding(encoding); }
    // The caller's window from now on, and the one home of the too-small
    // notice: a size too small for the game puts it up (at once, when size
    // is too small), Enter under it plays on regardless. An ANSI caller's
    // game starts under it, held back until the window grows or Enter
    // comes, and later resizes repaint or tell again. A plain caller's
    // screen cannot be drawn again: the visit waits at the notice for
    // Enter before the game, and later sizes change nothing. False when
    // the visit ended at the notice (endReason() says why).
    bool watchWindow(std::optional<TerminalSize> size);
    // The last size heard of, and from where.
    std::optional<TerminalSize> lastReportedSize() const { return lastSize_; }
    SizeSource lastSizeSource() const { return lastSizeFrom_; }
    // What the line's own reports are called in the log (pty, NAWS).
    SizeSource reportSource = SizeSource::Pty;

    // Brings the caller's screen up to date: one write.
    void flush() { output_.flush(); }
    // The last flush of a visit: the screen, then the terminal's own colours.
    void finish() { output_.finish(); }
    // Bytes that are no drawing, such as a plain notice before the game.
    void writeDirect(std::string_view bytes) { output_.writeDirect(bytes); }
    EndReason endReason() const { return endReason_; }
    const ScreenWriter& writer() const { return output_.writer(); }

    // --- Host -------------------------------------------------------------
    void hostPutChar(uint8_t ch) override { output_.put(ch); }
    void hostSetColour(uint8_t attr) override { output_.setColour(attr); }
    void hostGotoXY(int x, int y) override { output_.gotoXY(x, y); }
    void hostClearToEol() override { output_.clearToEol(); }
    int hostPollKey() override;
    int hostWaitKeyFrom(const char* keys) override;
    bool hostFloodWaiting(const char* keys) override;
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
    std::string_view memberBbsTag() const override { return bbsTag_; }
    std::string_view memberBbsName() const override { return bbsName_; }

    // --- TableWatch -------------------------------------------------------
    void tableChanged() override {
        if (onTableChanged) onTableChanged();
    }

  protected:
    void hostWrite(std::string_view text) override { output_.write(text); }
    void hostLogLine(int level, std::string_view line) override;

  private:
    // DosMachine
    void intervalWait(uint32_t milliseconds) override;
    bool storeKey(uint8_t ch) override { return input_.storeLocalKey(ch); }
    void giveIdleTime() override;

    // The one place that waits: flushes, then waits up to timeoutUs
    // (negative: no limit) or until more than returnAbove line bytes are
    // buffered. Ends the visit on a signal, a hang-up or a limit.
    // True when it returned for input, or for what waitUntil waits for.
    bool wait(int64_t timeoutUs, std::size_t returnAbove);
    // Waits in wait() until done() says so (the probe answered, the notice
    // gone); false when the visit ended meanwhile.
    bool waitUntil(const std::function<bool()>& done);
    // Reads what is waiting into the input stage, without blocking.
    void pump();
    // Ends the visit if something says so; rings and warns on the way.
    void checkEnds();
    // Takes the probe's replies out of readBuffer_ and lets held bytes go.
    void filterProbeReplies();
    // Looks for a new window size and acts on it.
    void checkWindow();
    void actOnWindow(WindowAction action);
    // The next moment a limit or the probe needs the clock.
    int64_t nextDueUs() const;
    [[noreturn]] void endVisit(EndReason reason);

    WatchedLine line_;
    Clock& clock_;
    DoorOutput output_;
    InputStage input_;
    KeyFlood flood_;
    VisitLimits limits_;
    std::string readBuffer_, keys_;
    std::optional<TerminalProbe> probe_;
    const std::function<bool()>* waitsFor_ = nullptr;  // set while waitUntil waits
    CallerWindow window_;
    bool watching_ = false;
    std::optional<TerminalSize> lastSize_;
    SizeSource lastSizeFrom_ = SizeSource::None;
    bool probeSizeTaken_ = false;
    EndReason endReason_ = EndReason::None;

    int pauseScale_;
    IniFiles iniFiles_;

    KeyHandler hook_ = nullptr;
    void* hookContext_ = nullptr;
    std::mt19937 rng_;

    CurrentUser user_{};
    SystemConfig system_{};
    int16_t node_;
    std::string moduleDir_;
    std::string bbsTag_, bbsName_;
};

}  // namespace zorvane::door
