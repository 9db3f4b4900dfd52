// DoorHost: the host operations on a real (or scripted) line to the caller,
// wired to the input, limits and output stages.
#include "visit/door_host.h"

#include <sys/prctl.h>
#include <sys/random.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace zorvane::door {

namespace {

std::mt19937 seededGenerator(const std::optional<uint32_t>& seed) {
    if (seed) return std::mt19937(*seed);
    // The kernel's pool, not std::random_device, which asks the processor
    // first (cpuid, dear on a virtual machine) on every start. A pool not
    // ready yet, early in a boot, must not hold the caller up: the clock.
    uint32_t value = 0;
    if (::getrandom(&value, sizeof value, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof value)) {
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        value = static_cast<uint32_t>(now.tv_nsec) ^ static_cast<uint32_t>(::getpid());
    }
    return std::mt19937(value);
}

}  // namespace

DoorHost::DoorHost(Connection& connection, Clock& clock, const DoorSettings& settings)
    : line_(connection),
      clock_(clock),
      output_(line_, settings.encoding, settings.ansi, settings.localTerminal),
      limits_(clock.nowUs(), settings.idleTimeout, settings.minutesLeft),
      pauseScale_(settings.pauseScale),
      rng_(seededGenerator(settings.seed)),
      node_(static_cast<int16_t>(settings.node)),
      moduleDir_(settings.moduleDir),
      bbsTag_(settings.memberBbsTag),
      bbsName_(settings.memberBbsName) {
    CurrentUser::setText(user_.realName, settings.realName);
    CurrentUser::setText(user_.alias, settings.alias);
    user_.userFlags = settings.ansi ? kUserFlagAnsi : 0;
    system_.maxNodes = static_cast<int16_t>(settings.maxNodes);
    CurrentUser::setText(system_.dataDirectory, settings.dataDir);
}

// --- waiting --------------------------------------------------------------

void DoorHost::pump() {
    if (line_.hungUp()) return;  // a dead line is never asked again
    readBuffer_.clear();
    line_.readAvailable(readBuffer_);
    filterProbeReplies();
    checkWindow();
    if (readBuffer_.empty()) return;
    limits_.keyArrived(clock_.nowUs());
    if (window_.noticeUp()) {
        // Under the too-small notice keys are the notice's: Enter plays on,
        // the rest are dropped.
        std::size_t enter = readBuffer_.find_first_of("\r\n");
        if (enter == std::string::npos) return;
        readBuffer_.erase(0, enter + 1);
        actOnWindow(window_.playAnyway());
    }
    flood_.arrived(readBuffer_.size(), clock_.nowUs());
    input_.feed(readBuffer_);
}

void DoorHost::checkEnds() {
    if (signalPending() != 0) endVisit(EndReason::Signal);
    if (line_.hungUp()) endVisit(EndReason::CarrierLost);
    for (;;) {
        switch (limits_.check(clock_.nowUs())) {
            case VisitLimits::Due::Nothing:
                return;
            case VisitLimits::Due::TimeUp:
                endVisit(EndReason::TimeUp);
            case VisitLimits::Due::Inactivity:
                endVisit(EndReason::Inactivity);
            case VisitLimits::Due::TimeWarning:
                output_.showNotice(kTimeWarning, false);
                if (line_.hungUp()) checkEnds();
                break;
            case VisitLimits::Due::Bell:
                output_.writeDirect("\a");
                if (line_.hungUp()) checkEnds();
                break;
        }
    }
}

void DoorHost::endVisit(EndReason reason) {
    endReason_ = reason;
    if (std::string notice = endNotice(reason, limits_.idleSeconds()); !notice.empty())
        output_.showNotice(notice, true);
    if (logSink) logSink(endLogLine(reason, limits_.idleSeconds(), signalPending()));
    hostEndModule();
}

bool DoorHost::wait(int64_t timeoutUs, std::size_t returnAbove) {
    output_.flush();
    int64_t now = clock_.nowUs();
    const int64_t deadline = timeoutUs < 0 ? std::numeric_limits<int64_t>::max() : now + timeoutUs;
    for (;;) {
        checkEnds();
        if (input_.buffered() > returnAbove || (waitsFor_ != nullptr && (*waitsFor_)()))
            return true;
        now = clock_.nowUs();
        if (now >= deadline) return false;
        int64_t limit = timeoutUs < 0 ? -1 : deadline - now;
        // Wake for the next bell, warning, limit or probe deadline,
        // whichever comes first.
        if (int64_t at = nextDueUs(); at != std::numeric_limits<int64_t>::max()) {
            int64_t untilDue = std::max<int64_t>(at - now, 0);
            if (limit < 0 || untilDue < limit) limit = untilDue;
        }
        if (line_.waitReadable(limit) || (probe_ && !probe_->done())) pump();
    }
}

bool DoorHost::waitUntil(const std::function<bool()>& done) {
    waitsFor_ = &done;
    try {
        while (!done()) wait(-1, std::numeric_limits<std::size_t>::max());
    } catch (const ModuleEnded&) {
        waitsFor_ = nullptr;
        return false;
    }
    waitsFor_ = nullptr;
    return true;
}

void DoorHost::intervalWait(uint32_t milliseconds) {
    int64_t us =
        static_cast<int64_t>(milliseconds) * pauseScale_ * 10;  // ms * percent / 100 * 1000
    if (us <= 0) {
        output_.flush();
        return;
    }
    // Keys typed meanwhile are read into the buffer and stay there.
    wait(us, std::numeric_limits<std::size_t>::max());
}

void DoorHost::giveIdleTime() {
    input_.noteIdleCall();  // the module's ESC wait makes no idle calls
    // The module would call again and again until a key came: one wait
    // for the line does the same without waking. A bell, a warning or a
    // limit of the visit still comes on time, from inside the wait.
    if (!input_.anyWaiting()) wait(-1, 0);
}

// --- input ----------------------------------------------------------------

int DoorHost::hostPollKey() {
    if (signalPending() != 0) checkEnds();
    if (input_.pollReadsLine()) {
        pump();
        if (input_.buffered() == 0 && !line_.hungUp()) wait(input_.emptyPollWaitUs(), 0);
    }
    const InputStep step = input_.next(clock_.nowUs(), !line_.hungUp());
    switch (step.kind) {
        case InputStep::Nothing:
            if (line_.hungUp()) checkEnds();
            return 0;
        case InputStep::Held:
            // Wait for the rest of the sequence, or for the hold to end.
            wait(step.value, input_.buffered());
            return 0;
        case InputStep::Key:
            if (hook_ != nullptr) hook_(hookContext_, static_cast<int16_t>(step.value));
            return 0;
        case InputStep::Byte:
            break;
    }
    return step.value;
}

int DoorHost::hostWaitKeyFrom(const char* keys) {
    auto wanted = [keys](int ch) { return ch != 0 && std::strchr(keys, ch) != nullptr; };
    for (;;) {
        while (std::optional<int> ch = input_.nextPlainByte())
            if (wanted(*ch)) return *ch;
        wait(-1, 0);
    }
}

bool DoorHost::hostFloodWaiting(const char* keys) {
    // Typing, and a short script pasted, are answered at once: every
    // screen is drawn as ever.
    if (!flood_.on()) return false;
    if (input_.waitingFrom(keys)) return true;
    // The flood's next bytes are often still on their way when the game
    // has taken all that came: one short wait, unless the flood has stopped.
    if (clock_.nowUs() - flood_.lastUs() > KeyFlood::kWithinUs) return false;
    wait(KeyFlood::kSettleUs, input_.buffered());
    return input_.waitingFrom(keys);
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
    std::optional<std::string> value = iniFiles_.value(file, key);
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
    output_.setWindowTitle(title);
}

}  // namespace zorvane::door
