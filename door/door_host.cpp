// DoorHost: the host operations on a real (or scripted) line to the caller.
#include "door/door_host.h"

#include <sys/prctl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "door/ini_reader.h"
#include "door/key_recognizer.h"
#include "host/version.h"

namespace zorvane::door {

namespace {

// The log lines of the host's own ends name the product as the game's do.
const std::string kProduct = std::string("Zorvane ") + kVersion;

std::mt19937 seededGenerator(const std::optional<uint32_t>& seed) {
    if (seed) return std::mt19937(*seed);
    std::random_device device;
    return std::mt19937(device());
}

// The title as an xterm window-title sequence. Only printable ASCII goes in:
// a control byte would end the sequence early and let the text speak to
// the terminal itself.
std::string titleSequence(std::string_view title) {
    std::string out = "\x1b]2;";
    for (char c : title) {
        auto b = static_cast<unsigned char>(c);
        out.push_back(b >= 0x20 && b < 0x7F ? c : '?');
    }
    out.push_back('\a');
    return out;
}

const char* signalName(int sig) {
    switch (sig) {
        case 1:
            return "SIGHUP";
        case 2:
            return "SIGINT";
        case 15:
            return "SIGTERM";
        default:
            return "a signal";
    }
}

}  // namespace

DoorHost::DoorHost(Connection& connection, Clock& clock, const DoorSettings& settings)
    : connection_(connection),
      clock_(clock),
      writer_(settings.encoding, settings.ansi),
      pauseScale_(settings.pauseScale),
      idleLimitUs_(static_cast<int64_t>(settings.idleTimeout) * 1'000'000),
      lastInputUs_(clock.nowUs()),
      timeUpAtUs_(settings.minutesLeft
                      ? lastInputUs_ +
                            static_cast<int64_t>(std::max(*settings.minutesLeft, 0)) * 60'000'000
                      : -1),
      rng_(seededGenerator(settings.seed)),
      localTerminal_(settings.localTerminal),
      node_(static_cast<int16_t>(settings.node)),
      moduleDir_(settings.moduleDir) {
    CurrentUser::setText(user_.realName, settings.realName);
    CurrentUser::setText(user_.alias, settings.alias);
    user_.userFlags = settings.ansi ? kUserFlagAnsi : 0;
    system_.maxNodes = static_cast<int16_t>(settings.maxNodes);
    CurrentUser::setText(system_.dataDirectory, settings.dataDir);
}

// --- output ---------------------------------------------------------------

void DoorHost::hostPutChar(uint8_t ch) {
    writer_.put(ch);
    dirty_ = true;
}

void DoorHost::hostWrite(std::string_view text) {
    for (char c : text) writer_.put(static_cast<uint8_t>(c));
    dirty_ = true;
}

void DoorHost::hostSetColour(uint8_t attr) {
    writer_.setColour(attr);
    dirty_ = true;
}

void DoorHost::hostGotoXY(int x, int y) {
    writer_.gotoXY(x, y);
    dirty_ = true;
}

void DoorHost::hostClearToEol() {
    writer_.clearToEol();
    dirty_ = true;
}

void DoorHost::flush() {
    if (!dirty_) return;
    dirty_ = false;
    std::string bytes = writer_.render();
    if (lost_ || bytes.empty()) return;
    if (!connection_.writeAll(bytes)) lost_ = true;
}

void DoorHost::finish() {
    dirty_ = false;
    std::string bytes = writer_.release();
    if (lost_ || bytes.empty()) return;
    if (!connection_.writeAll(bytes)) lost_ = true;
}

void DoorHost::writeDirect(std::string_view bytes) {
    flush();
    if (lost_) return;
    if (!connection_.writeAll(bytes)) lost_ = true;
}

// --- waiting --------------------------------------------------------------

void DoorHost::pump() {
    if (lost_) return;  // a dead line is never asked again
    std::size_t before = input_.size();
    switch (connection_.readAvailable(input_)) {
        case ReadStatus::Data:
            break;
        case ReadStatus::Empty:
            return;
        case ReadStatus::Closed:
            lost_ = true;
            break;
    }
    if (input_.size() > before) {
        lastInputUs_ = clock_.nowUs();
        bellRung_ = false;
    }
    if (input_.size() > kMaxBufferedInput) input_.resize(kMaxBufferedInput);
}

void DoorHost::showNotice(std::string_view text, bool last) {
    const ScreenModel& shown = writer_.model();
    const int x = shown.cursorX(), y = shown.cursorY();
    const uint8_t colour = shown.colour();
    writer_.gotoXY(1, ScreenModel::kRows);
    writer_.setColour(0x07);
    writer_.clearToEol();
    for (char c : text) writer_.put(static_cast<uint8_t>(c));
    // The visit goes on under a warning: the module's output continues
    // where it left off. After the last one the cursor stays below it.
    if (!last) {
        writer_.gotoXY(x, y);
        writer_.setColour(colour);
    }
    dirty_ = true;
    flush();
}

void DoorHost::checkEnds() {
    if (int sig = signalPending(); sig != 0)
        endVisit(EndReason::Signal, std::string(kProduct) + " : visit ended by " + signalName(sig));
    if (lost_) endVisit(EndReason::CarrierLost, std::string(kProduct) + " : caller hung up");
    const int64_t now = clock_.nowUs();
    if (timeUpAtUs_ >= 0) {
        if (now >= timeUpAtUs_) {
            showNotice("Your time online is up: the visit ends.", true);
            endVisit(EndReason::TimeUp,
                     std::string(kProduct) + " : visit ended when the caller's time ran out");
        }
        if (!timeWarned_ && now >= timeUpAtUs_ - kTimeWarningUs) {
            timeWarned_ = true;
            showNotice("One minute of your time online is left.", false);
            if (lost_) checkEnds();
        }
    }
    if (idleLimitUs_ <= 0) return;
    int64_t quiet = now - lastInputUs_;
    if (quiet >= idleLimitUs_) {
        int64_t limit = idleLimitUs_ / 1'000'000;
        std::string seconds = std::to_string(limit) + (limit == 1 ? " second" : " seconds");
        showNotice("No key for " + seconds + ": the visit ends for inactivity.", true);
        endVisit(EndReason::Inactivity,
                 std::string(kProduct) + " : visit ended after " + seconds + " without a key");
    }
    // One warning bell, only where the limit leaves room for a warning.
    if (!bellRung_ && idleLimitUs_ > kBellBeforeUs && quiet >= idleLimitUs_ - kBellBeforeUs) {
        bellRung_ = true;
        writeDirect("\a");
        if (lost_) checkEnds();
    }
}

int64_t DoorHost::nextTimerUs() const {
    int64_t next = std::numeric_limits<int64_t>::max();
    if (timeUpAtUs_ >= 0) next = timeWarned_ ? timeUpAtUs_ : timeUpAtUs_ - kTimeWarningUs;
    if (idleLimitUs_ > 0) {
        int64_t at = lastInputUs_ + idleLimitUs_;
        if (!bellRung_ && idleLimitUs_ > kBellBeforeUs) at -= kBellBeforeUs;
        next = std::min(next, at);
    }
    return next;
}

void DoorHost::endVisit(EndReason reason, const std::string& logText) {
    endReason_ = reason;
    if (logSink) logSink(logText);
    hostEndModule();
}

bool DoorHost::wait(int64_t timeoutUs, std::size_t returnAbove) {
    flush();
    int64_t now = clock_.nowUs();
    const int64_t deadline = timeoutUs < 0 ? std::numeric_limits<int64_t>::max() : now + timeoutUs;
    for (;;) {
        checkEnds();
        if (input_.size() > returnAbove) return true;
        now = clock_.nowUs();
        if (now >= deadline) return false;
        int64_t limit = timeoutUs < 0 ? -1 : deadline - now;
        // Wake for the next bell, warning or limit, whichever comes first.
        if (int64_t at = nextTimerUs(); at != std::numeric_limits<int64_t>::max()) {
            int64_t untilTimer = std::max<int64_t>(at - now, 0);
            if (limit < 0 || untilTimer < limit) limit = untilTimer;
        }
        if (connection_.waitReadable(limit)) pump();
    }
}

void DoorHost::intervalWait(uint32_t milliseconds) {
    int64_t us =
        static_cast<int64_t>(milliseconds) * pauseScale_ * 10;  // ms * percent / 100 * 1000
    if (us <= 0) {
        flush();
        return;
    }
    // Keys typed meanwhile are read into the buffer and stay there.
    wait(us, std::numeric_limits<std::size_t>::max());
}

void DoorHost::giveIdleTime() {
    gaveEscape_ = false;  // the module's ESC wait makes no idle calls
    if (!typeAhead_.empty() || !input_.empty()) {
        idleFoundNothing_ = false;
        return;
    }
    idleFoundNothing_ = !wait(kIdleWaitUs, 0);
}

bool DoorHost::storeKey(uint8_t ch) {
    return typeAhead_.store(ch);
}

// --- input ----------------------------------------------------------------

int DoorHost::takeInputByte() {
    int ch = static_cast<unsigned char>(input_.front());
    input_.erase(0, 1);
    return ch;
}

int DoorHost::hostPollKey() {
    if (int sig = signalPending(); sig != 0) checkEnds();
    if (!typeAhead_.empty()) {
        emptyPolls_ = 0;
        idleFoundNothing_ = false;
        gaveEscape_ = false;
        return typeAhead_.take();
    }
    pump();
    if (input_.empty() && !lost_ && !idleFoundNothing_) {
        // Right after an idle call that found nothing there is no point
        // waiting again: that would double the wake-ups of an idle node.
        wait(emptyPolls_ >= kHogThreshold ? kIdleWaitUs : kPollWaitUs, 0);
    }
    idleFoundNothing_ = false;
    if (input_.empty()) {
        if (lost_) checkEnds();
        ++emptyPolls_;
        return 0;
    }
    if (input_.front() == '\x1b') {
        RecognizedKey key = recognizeExtendedKey(input_);
        if (key.length > 0) {
            input_.erase(0, key.length);
            prefixSinceUs_ = -1;
            emptyPolls_ = 0;
            gaveEscape_ = false;
            if (hook_ != nullptr) hook_(hookContext_, key.code);
            return 0;
        }
        // A lone ESC goes to the module at once: its own 1000-poll wait
        // (about 60 ms) already covers an arrow key split after the ESC, and
        // holding it too would make a plain Escape twice as slow. Only a
        // longer start (ESC O, ESC [ 3) is held for the rest.
        if (!lost_ && !gaveEscape_ && input_.size() >= 2 && isExtendedKeyPrefix(input_)) {
            int64_t now = clock_.nowUs();
            if (prefixSinceUs_ < 0) prefixSinceUs_ = now;
            if (now - prefixSinceUs_ < kPrefixHoldUs) {
                // Held back: wait briefly for the rest of the sequence.
                wait(kPollWaitUs, input_.size());
                return 0;
            }
        }
        prefixSinceUs_ = -1;
    }
    emptyPolls_ = 0;
    int ch = takeInputByte();
    gaveEscape_ = ch == 0x1B;
    return ch;
}

int DoorHost::hostWaitKeyFrom(const char* keys) {
    auto wanted = [keys](int ch) { return ch != 0 && std::strchr(keys, ch) != nullptr; };
    for (;;) {
        while (!typeAhead_.empty()) {
            int ch = typeAhead_.take();
            if (wanted(ch)) return ch;
        }
        while (!input_.empty()) {
            if (RecognizedKey key = recognizeExtendedKey(input_); key.length > 0) {
                input_.erase(0, key.length);
                continue;
            }
            int ch = takeInputByte();
            if (wanted(ch)) return ch;
        }
        wait(-1, 0);
    }
}

void DoorHost::hostInstallHandler(int kind, KeyHandler handler, void* context) {
    if (kind != kKeyHandlerKind) return;
    hook_ = handler;
    hookContext_ = context;
}

// --- services -------------------------------------------------------------

void DoorHost::hostInterrupt(int number, Registers& regs) {
    dispatchInterrupt(*this, number, regs);
}

void DoorHost::hostLogLine(int /*level*/, std::string_view line) {
    if (logSink) logSink(line);
}

int DoorHost::hostReadIniValue(const char* file, const char* key, char* buffer, int maxLength) {
    std::optional<std::string> value = readIniValue(file, key);
    std::size_t n = value ? std::min<std::size_t>(value->size(), std::max(maxLength, 0)) : 0;
    if (n > 0) std::memcpy(buffer, value->data(), n);
    buffer[n] = '\0';
    return value ? 1 : 0;
}

int DoorHost::hostRand() {
    return static_cast<int>(rng_() & 0x7FFFFFFF);
}

const char* DoorHost::hostGetEnv(const char* name) {
    return std::getenv(name);
}

void DoorHost::hostSetWindowTitle(const char* title) {
    // The kernel keeps 15 characters of a process name.
    char name[16] = {};
    for (std::size_t i = 0; i < sizeof name - 1 && title[i] != '\0'; ++i) name[i] = title[i];
    ::prctl(PR_SET_NAME, name, 0, 0, 0);
    if (localTerminal_) writeDirect(titleSequence(title));
}

}  // namespace zorvane::door
