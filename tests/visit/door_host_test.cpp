// The door host on a scripted line and a virtual clock: pauses, keys, the
// one wait, the visit's limits, hang-ups, signals and the host's data.
#include "visit/door_host.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "terminal/idle.h"
#include "terminal/key_reader.h"
#include "tests/support/door_host_rig.h"
#include "tests/support/temp_folder.h"

namespace zorvane::door {
namespace {

constexpr int64_t kMs = 1000;
constexpr int64_t kSec = 1'000'000;

using Rig = testing::DoorHostRig;

// Runs f, which must end the module; returns true when it did.
template <typename F>
bool ends(F f) {
    try {
        f();
    } catch (const ModuleEnded&) {
        return true;
    }
    return false;
}

TEST(DoorHost, PausesAreScaledAndFlushedFirst) {
    struct Case {
        int scale;
        uint32_t ms;
        int64_t expectedUs;
    } cases[] = {{100, 500, 500 * kMs},
                 {100, 2000, 2000 * kMs},
                 {50, 2000, 1000 * kMs},
                 {0, 2000, 0},
                 {250, 1000, 2500 * kMs}};
    for (const auto& c : cases) {
        Rig rig;
        rig.settings.pauseScale = c.scale;
        DoorHost& host = rig.make();
        host.hostPrintf("Reel 1");
        pauseFor(host, c.ms);
        EXPECT_EQ(rig.clock.nowUs(), c.expectedUs) << c.scale << "% of " << c.ms;
        ASSERT_EQ(rig.line.writes.size(), 1u) << c.scale << "% of " << c.ms;
        EXPECT_EQ(rig.line.writeTimes[0], 0) << "written before the pause";
        EXPECT_NE(rig.line.writes[0].find("Reel 1"), std::string::npos);
    }
}

TEST(DoorHost, KeysTypedDuringAPauseStayQueued) {
    Rig rig;
    rig.line.arriveAt(300 * kMs, "ab").arriveAt(700 * kMs, "\r");
    DoorHost& host = rig.make();
    pauseFor(host, 1000);
    EXPECT_EQ(rig.clock.nowUs(), 1000 * kMs) << "the pause is not cut short by a key";
    KeyReader reader(host);
    EXPECT_EQ(reader.readKey(), 'a');
    EXPECT_EQ(reader.readKey(), 'b');
    EXPECT_EQ(reader.readKey(), '\r');
}

TEST(DoorHost, TypeAheadComesFirstAndHoldsFifteen) {
    Rig rig;
    rig.line.arriveAt(0, "x");
    DoorHost& host = rig.make();
    KeyReader reader(host);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(reader.pushLocalKey(static_cast<uint8_t>('a' + i)), 1) << i;
    EXPECT_EQ(reader.pushLocalKey('z'), 0) << "the sixteenth does not fit";
    for (int i = 0; i < 15; ++i) EXPECT_EQ(host.hostPollKey(), 'a' + i) << i;
    EXPECT_EQ(host.hostPollKey(), 'x');
    EXPECT_EQ(reader.pushLocalKey('q'), 1) << "room again once drained";
}

TEST(DoorHost, TerminalKeySequencesReachTheModuleAsKeyCodes) {
    struct Case {
        const char* name;
        std::vector<std::pair<int64_t, std::string>> arrivals;
        IdleStrategy idle;
        std::vector<int16_t> keys;
    } cases[] = {
        {"application Left", {{0, "\x1bOD"}}, IdleStrategy::DosIdle, {keys::kLeft}},
        {"VT220 Delete", {{0, "\x1b[3~"}}, IdleStrategy::DosIdle, {keys::kDel}},
        {"ANSI Up", {{0, "\x1b[A"}}, IdleStrategy::DosIdle, {keys::kUp}},
        {"ESC [, B 50 ms later",
         {{0, "\x1b["}, {50 * kMs, "B"}},
         IdleStrategy::None,
         {keys::kDown}},
        {"an ANSI key outside the table: the game's decoder",
         {{0, "\x1b[xy"}},
         IdleStrategy::DosIdle,
         {'x', 'y'}},
        {"xterm End", {{0, "\x1b[F"}}, IdleStrategy::None, {keys::kEnd}},
        {"lone Escape", {{0, "\x1b"}}, IdleStrategy::DosIdle, {keys::kEscape}},
        {"lone Escape, no idle call", {{0, "\x1b"}}, IdleStrategy::None, {keys::kEscape}},
        {"ESC O, D 50 ms later",
         {{0, "\x1bO"}, {50 * kMs, "D"}},
         IdleStrategy::DosIdle,
         {keys::kLeft}},
        // The lone ESC went to the game at once: its decoder finishes the key.
        {"ESC, [A 50 ms later",
         {{0, "\x1b"}, {50 * kMs, "[A"}},
         IdleStrategy::TopView,
         {keys::kUp}},
        {"ESC [ 3, ~ 40 ms later",
         {{0, "\x1b[3"}, {40 * kMs, "~"}},
         IdleStrategy::None,
         {keys::kDel}},
        {"keys around a sequence",
         {{0, "a\x1bOCb"}},
         IdleStrategy::DosIdle,
         {'a', keys::kRight, 'b'}},
        {"Escape then a letter", {{0, "\x1bx"}}, IdleStrategy::DosIdle, {'x'}},
        {"two Escapes: one", {{0, "\x1b\x1b"}}, IdleStrategy::DosIdle, {keys::kEscape}},
    };
    for (const auto& c : cases) {
        Rig rig;
        for (const auto& [at, bytes] : c.arrivals) rig.line.arriveAt(at, bytes);
        rig.line.arriveAt(5 * kSec, "!");
        DoorHost& host = rig.make();
        KeyReader reader(host);
        reader.installHook();
        reader.setIdleStrategy(c.idle);
        for (int16_t want : c.keys) EXPECT_EQ(reader.readKey(), want) << c.name;
        EXPECT_EQ(reader.readKey(), '!') << c.name << ": nothing left over";
    }
}

TEST(DoorHost, AWholeSequenceIsDecodedOnceAndHandedToTheHook) {
    for (const char* bytes : {"\x1b[C", "\x1bOC"}) {
        Rig rig;
        rig.line.arriveAt(0, bytes);
        DoorHost& host = rig.make();
        std::vector<int16_t> hooked;
        host.hostInstallHandler(
            kKeyHandlerKind,
            [](void* context, int16_t code) {
                static_cast<std::vector<int16_t>*>(context)->push_back(code);
                return 1;
            },
            &hooked);
        EXPECT_EQ(host.hostPollKey(), 0) << "no byte of it reaches the game's decoder";
        EXPECT_EQ(hooked, std::vector<int16_t>{keys::kRight});
    }
}

TEST(DoorHost, ArrowKeySplitAcrossRealWritesDecodesAsOneKey) {
    struct Case {
        const char* first;
        const char* second;
        int gapMs;
        int16_t key;
    } cases[] = {{"\x1b", "[D", 5, keys::kLeft},
                 {"\x1bO", "A", 5, keys::kUp},
                 {"\x1b[", "B", 50, keys::kDown},
                 // A lone ESC is not held: the reader's own wait covers the rest.
                 {"\x1b", "[C", 20, keys::kRight}};
    for (const auto& c : cases) {
        int fds[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        MonotonicClock clock;
        FdConnection line(fds[0], fds[0]);
        DoorHost host(line, clock, DoorSettings{});
        KeyReader reader(host);
        reader.installHook();
        reader.setIdleStrategy(IdleStrategy::DosIdle);
        std::thread caller([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            EXPECT_GT(::write(fds[1], c.first, std::strlen(c.first)), 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(c.gapMs));
            EXPECT_GT(::write(fds[1], c.second, std::strlen(c.second)), 0);
            EXPECT_EQ(::write(fds[1], "!", 1), 1);
        });
        EXPECT_EQ(reader.readKey(), c.key) << c.second << " after " << c.gapMs << " ms";
        EXPECT_EQ(reader.readKey(), '!');
        caller.join();
        ::close(fds[0]);
        ::close(fds[1]);
    }
}

TEST(DoorHost, IdleCallWaitsForAByteOrTheVisitsLimit) {
    Rig rig;
    rig.line.arriveAt(130 * kMs, "k");
    DoorHost& host = rig.make();
    Registers regs;
    host.hostInterrupt(0x28, regs);
    EXPECT_EQ(rig.clock.nowUs(), 130 * kMs) << "returns the moment the byte arrives";
    regs.ax = 0x1680;
    host.hostInterrupt(0x2F, regs);
    EXPECT_EQ(rig.clock.nowUs(), 130 * kMs) << "a byte is waiting: no wait at all";
    EXPECT_EQ(host.hostPollKey(), 'k');

    Rig quiet;
    quiet.settings.idleTimeout = 30;
    DoorHost& idle = quiet.make();
    EXPECT_TRUE(ends([&] { idle.hostInterrupt(0x28, regs); })) << "no key: the limit ends it";
    EXPECT_EQ(quiet.clock.nowUs(), 30 * kSec);
    EXPECT_EQ(quiet.line.waits, (std::vector<int64_t>{20 * kSec, 10 * kSec}))
        << "woken only for the bell and the end";
}

TEST(DoorHost, WaitingNodeWakesOnlyForTheKey) {
    struct Case {
        IdleStrategy idle;
        int idleTimeout;
        int64_t longWait;  // the one wait that is not a spinning poll's
        long shortWaits;
    } cases[] = {{IdleStrategy::DosIdle, 0, -1, 0},
                 {IdleStrategy::TopView, 0, -1, 0},
                 {IdleStrategy::DosIdle, 300, 290 * kSec, 0},
                 {IdleStrategy::None, 0, -1, InputStage::kHogThreshold}};
    for (const auto& c : cases) {
        Rig rig;
        rig.settings.idleTimeout = c.idleTimeout;
        rig.line.arriveAt(10 * kSec, "k");
        DoorHost& host = rig.make();
        KeyReader reader(host);
        reader.setIdleStrategy(c.idle);
        EXPECT_EQ(reader.readKey(), 'k');
        const char* what = c.idle == IdleStrategy::None ? "no idle call" : "idle calls";
        std::vector<int64_t> waits = rig.line.waits;
        auto shortOnes = std::stable_partition(
            waits.begin(), waits.end(), [](int64_t us) { return us == InputStage::kPollWaitUs; });
        EXPECT_EQ(shortOnes - waits.begin(), c.shortWaits)
            << what << ": short waits only until the module counts as spinning";
        ASSERT_EQ(waits.end() - shortOnes, 1) << what << ", " << c.idleTimeout;
        EXPECT_EQ(*shortOnes, c.longWait) << what;
    }
}

TEST(DoorHost, TheModulesEscWaitIsOneWaitOnTheLine) {
    struct Case {
        const char* name;
        std::vector<std::pair<int64_t, std::string>> arrivals;
        IdleStrategy idle;
        int16_t key;
        std::vector<int64_t> waits;
        int64_t doneAtUs;
    } cases[] = {
        {"lone Escape",
         {{0, "\x1b"}},
         IdleStrategy::DosIdle,
         keys::kEscape,
         {-1, InputStage::kEscapeWaitMinUs},
         InputStage::kEscapeWaitMinUs},
        {"lone Escape, no idle call",
         {{0, "\x1b"}},
         IdleStrategy::None,
         keys::kEscape,
         {InputStage::kEscapeWaitMinUs},
         InputStage::kEscapeWaitMinUs},
        {"ESC, [A 50 ms later",
         {{0, "\x1b"}, {50 * kMs, "[A"}},
         IdleStrategy::TopView,
         keys::kUp,
         {-1, InputStage::kEscapeWaitMinUs},
         50 * kMs},
        {"ESC O, D 50 ms later: the hold is one wait too",
         {{0, "\x1bO"}, {50 * kMs, "D"}},
         IdleStrategy::DosIdle,
         keys::kLeft,
         {-1, InputStage::kEscapeWaitMinUs},
         50 * kMs},
    };
    for (const auto& c : cases) {
        Rig rig;
        rig.settings.idleTimeout = 0;
        for (const auto& [at, bytes] : c.arrivals) rig.line.arriveAt(at, bytes);
        DoorHost& host = rig.make();
        KeyReader reader(host);
        reader.installHook();
        reader.setIdleStrategy(c.idle);
        EXPECT_EQ(reader.readKey(), c.key) << c.name;
        EXPECT_EQ(rig.line.waits, c.waits) << c.name;
        EXPECT_EQ(rig.clock.nowUs(), c.doneAtUs) << c.name;
    }
}

// The ESC wait fits the line: an arrow split by the line's own delay
// still moves, whether the line is quick (the wait of about 100 ms) or the
// probe measured a longer round trip; a lone Escape leaves after one wait.
TEST(DoorHost, AnArrowSplitByTheLinesDelayStillMoves) {
    struct Case {
        const char* name;
        int64_t roundTripUs;  // the probe's reply after this long; -1: no probe
        int64_t gapUs;        // from the ESC to the rest of the key
    } cases[] = {
        {"65 ms", -1, 65 * kMs},
        {"80 ms", -1, 80 * kMs},
        {"95 ms", -1, 95 * kMs},
        {"a quick probe changes nothing", 5 * kMs, 95 * kMs},
        {"twice a 120 ms round trip", 120 * kMs, 240 * kMs},
        {"twice a 250 ms round trip", 250 * kMs, 500 * kMs},
        {"twice a late 320 ms round trip", 320 * kMs, 640 * kMs},
    };
    for (const auto& c : cases) {
        for (bool lone : {false, true}) {
            Rig rig;
            rig.settings.idleTimeout = 0;
            const int64_t escAt = 1 * kSec;
            if (c.roundTripUs >= 0) rig.line.arriveAt(c.roundTripUs, "\x1b[1;2R");
            rig.line.arriveAt(escAt, "\x1b");
            if (!lone) rig.line.arriveAt(escAt + c.gapUs, "[D");
            DoorHost& host = rig.make();
            if (c.roundTripUs >= 0) {
                ASSERT_TRUE(host.probeTerminal(true, false, [] { return false; }));
            }
            KeyReader reader(host);
            reader.installHook();
            reader.setIdleStrategy(IdleStrategy::DosIdle);
            const int64_t wait = InputStage::escapeWaitFor(c.roundTripUs);
            if (lone) {
                EXPECT_EQ(reader.readKey(), keys::kEscape) << c.name;
                EXPECT_EQ(rig.clock.nowUs(), escAt + wait) << c.name << ": one wait";
                EXPECT_EQ(rig.line.waits.back(), wait) << c.name;
            } else {
                EXPECT_EQ(reader.readKey(), keys::kLeft) << c.name;
                EXPECT_EQ(rig.clock.nowUs(), escAt + c.gapUs) << c.name;
            }
        }
    }
}

// A visit that ends at the too-small notice (no key, or the caller's time
// up) says why below the notice, and the game's 80 x 24 screen drawn under
// it is never painted into the small window.
TEST(DoorHost, AVisitEndingAtTheTooSmallNoticeTearsNoScreen) {
    for (EndReason end : {EndReason::Inactivity, EndReason::TimeUp}) {
        Rig rig;
        rig.settings.idleTimeout = end == EndReason::Inactivity ? 30 : 0;
        if (end == EndReason::TimeUp) rig.settings.minutesLeft = 1;
        DoorHost& host = rig.make();
        ASSERT_TRUE(host.watchWindow(TerminalSize{60, 20}));
        // The game starts under the notice: its title is only in the model.
        host.hostGotoXY(30, 12);
        host.hostSetColour(0x0E);
        host.hostPrintf("TITLE UNDER THE NOTICE");
        EXPECT_TRUE(ends([&] { host.hostWaitKeyFrom("\r"); }));
        EXPECT_EQ(host.endReason(), end);
        host.finish();  // as the door does last
        const std::string sent = rig.line.written();
        const std::string notice = roomNotice({60, 20});
        const std::size_t after = sent.find(notice);
        ASSERT_NE(after, std::string::npos) << sent;
        const std::string rest = sent.substr(after + notice.size());
        EXPECT_EQ(rest.find("TITLE"), std::string::npos) << "the game torn in: " << rest;
        const std::string why = endNotice(end, 30);
        EXPECT_EQ(rest.find("\r\n" + why + "\r\n"), rest.find_first_not_of("\a"))
            << "only the bell before the end's notice: " << ::testing::PrintToString(rest);
        EXPECT_TRUE(rest.ends_with(why + "\r\n\x1b[0m")) << ::testing::PrintToString(rest);
    }
}

TEST(DoorHost, InactivityRingsOnceThenEndsTheVisit) {
    Rig rig;
    rig.settings.idleTimeout = 30;
    rig.line.arriveAt(15 * kSec, "x");  // not Enter, but a key: the clock starts again
    DoorHost& host = rig.make();
    EXPECT_TRUE(ends([&] { host.hostWaitKeyFrom("\r"); }));
    EXPECT_EQ(host.endReason(), EndReason::Inactivity);
    EXPECT_EQ(rig.clock.nowUs(), 45 * kSec);
    std::vector<int64_t> bells;
    for (std::size_t i = 0; i < rig.line.writes.size(); ++i)
        if (rig.line.writes[i] == "\a") bells.push_back(rig.line.writeTimes[i]);
    EXPECT_EQ(bells, std::vector<int64_t>{35 * kSec});
    EXPECT_NE(host.writer().model().text(24).find("the visit ends for inactivity"),
              std::string::npos);
    host.finish();
    EXPECT_TRUE(rig.line.written().ends_with(endNotice(EndReason::Inactivity, 30) + "\x1b[0m\r\n"))
        << "the BBS goes on at the start of a line: "
        << ::testing::PrintToString(rig.line.written().substr(rig.line.written().size() - 80));
    ASSERT_EQ(rig.log.size(), 1u);
    EXPECT_EQ(rig.log[0], "Zorvane 1.1 : visit ended after 30 seconds without a key");
}

TEST(DoorHost, InactivityEndsAPauseAndZeroMeansNever) {
    Rig rig;
    rig.settings.idleTimeout = 20;
    DoorHost& host = rig.make();
    EXPECT_TRUE(ends([&] { pauseFor(host, 60000); }));
    EXPECT_EQ(rig.clock.nowUs(), 20 * kSec);

    Rig patient;
    patient.settings.idleTimeout = 0;
    patient.line.arriveAt(3600 * kSec, "\r");
    DoorHost& host2 = patient.make();
    EXPECT_EQ(host2.hostWaitKeyFrom("\r"), '\r');
    EXPECT_EQ(patient.line.written().find('\a'), std::string::npos);
}

TEST(DoorHost, TimeLeftIsWarnedOfAMinuteAheadThenEndsTheVisit) {
    struct Case {
        int minutes;
        std::optional<int64_t> warnedAt;
        int64_t endsAt;
    } cases[] = {{3, 120 * kSec, 180 * kSec}, {1, 0, 60 * kSec}, {0, std::nullopt, 0}};
    for (const auto& c : cases) {
        Rig rig;
        rig.settings.minutesLeft = c.minutes;
        // Keys keep the caller active; they do not add time.
        for (int64_t t = 10 * kSec; t < 400 * kSec; t += 10 * kSec) rig.line.arriveAt(t, "x");
        DoorHost& host = rig.make();
        EXPECT_TRUE(ends([&] {
            host.hostGotoXY(10, 5);
            host.hostSetColour(0x1E);
            pauseFor(host, 130000);
            host.hostPutChar('A');  // the warning must not have moved the module's cursor
            host.hostWaitKeyFrom("\r");
        })) << c.minutes;
        EXPECT_EQ(host.endReason(), EndReason::TimeUp) << c.minutes;
        EXPECT_EQ(rig.clock.nowUs(), c.endsAt) << c.minutes;
        std::vector<int64_t> warnings;
        for (std::size_t i = 0; i < rig.line.writes.size(); ++i)
            if (rig.line.writes[i].find("One minute of your time online is left.") !=
                std::string::npos)
                warnings.push_back(rig.line.writeTimes[i]);
        EXPECT_EQ(warnings, c.warnedAt ? std::vector<int64_t>{*c.warnedAt} : std::vector<int64_t>{})
            << c.minutes;
        EXPECT_NE(host.writer().model().text(24).find("Your time online is up"), std::string::npos)
            << c.minutes;
        if (c.endsAt > 130 * kSec) {
            EXPECT_EQ(host.writer().model().at(10, 5).ch, 'A') << c.minutes;
            EXPECT_EQ(host.writer().model().at(10, 5).attr, 0x1E) << c.minutes;
        }
        EXPECT_EQ(
            rig.log,
            std::vector<std::string>{"Zorvane 1.1 : visit ended when the caller's time ran out"})
            << c.minutes;
    }
}

TEST(DoorHost, OnATelnetLineOnlyKeysCountAndOutputIsEscaped) {
    Rig rig;
    rig.settings.idleTimeout = 20;
    rig.line.arriveAt(5 * kSec, "\xFF\xFD\x1F");  // DO NAWS
    rig.line.arriveAt(8 * kSec, "\xFF\xF1");      // NOP
    TelnetConnection telnet(rig.line);
    ASSERT_TRUE(telnet.start());
    auto host = std::make_unique<DoorHost>(telnet, rig.clock, rig.settings);
    EXPECT_TRUE(ends([&] { host->hostWaitKeyFrom("\r"); }));
    EXPECT_EQ(host->endReason(), EndReason::Inactivity);
    EXPECT_EQ(rig.clock.nowUs(), 20 * kSec) << "telnet commands are no keys";
    ASSERT_GE(rig.line.writes.size(), 2u);
    EXPECT_EQ(rig.line.writes[0], TelnetFilter::initialOffer());
    EXPECT_EQ(rig.line.writes[1], "\xFF\xFC\x1F") << "WONT NAWS, unescaped";
    std::size_t before = rig.line.writes.size();
    ASSERT_TRUE(
        telnet.writeAll("a\xFF"
                        "b"));
    EXPECT_EQ(rig.line.writes[before],
              "a\xFF\xFF"
              "b");
}

TEST(DoorHost, CarrierLossEndsTheVisitAtOnce) {
    struct Case {
        const char* name;
        std::function<void(DoorHost&)> waitSomehow;
    } cases[] = {
        {"Enter prompt", [](DoorHost& h) { h.hostWaitKeyFrom("\r"); }},
        {"pause", [](DoorHost& h) { pauseFor(h, 5000); }},
        {"menu, idle calls",
         [](DoorHost& h) {
             KeyReader r(h);
             r.setIdleStrategy(IdleStrategy::DosIdle);
             r.readKey();
         }},
        {"menu, no idle call",
         [](DoorHost& h) {
             KeyReader r(h);
             r.readKey();
         }},
    };
    for (const auto& c : cases) {
        Rig rig;
        rig.line.hangUpAt(1 * kSec);
        DoorHost& host = rig.make();
        EXPECT_TRUE(ends([&] { c.waitSomehow(host); })) << c.name;
        EXPECT_EQ(host.endReason(), EndReason::CarrierLost) << c.name;
        EXPECT_LE(rig.clock.nowUs(), 1 * kSec + 100 * kMs) << c.name;
        EXPECT_EQ(rig.log, std::vector<std::string>{"Zorvane 1.1 : caller hung up"}) << c.name;
        EXPECT_EQ(rig.line.readsAfterClose, 0) << c.name << ": a dead line is not asked again";
    }
}

TEST(DoorHost, KeysBeforeAHangUpAreStillReadThenItEnds) {
    Rig rig;
    rig.line.arriveAt(0, "ab").hangUpAt(0);
    DoorHost& host = rig.make();
    EXPECT_EQ(host.hostPollKey(), 'a');
    EXPECT_EQ(host.hostPollKey(), 'b');
    EXPECT_TRUE(ends([&] { host.hostPollKey(); }));
    EXPECT_EQ(host.endReason(), EndReason::CarrierLost);
}

TEST(DoorHost, ABrokenLineOnWriteEndsTheVisit) {
    Rig rig;
    rig.line.breakWritesAt(0).arriveAt(10 * kSec, "\r");
    DoorHost& host = rig.make();
    host.hostPrintf("Press Enter");
    EXPECT_TRUE(ends([&] { host.hostWaitKeyFrom("\r"); }));
    EXPECT_EQ(host.endReason(), EndReason::CarrierLost);
    EXPECT_EQ(rig.clock.nowUs(), 0);
}

TEST(DoorHost, ATerminationSignalEndsTheWait) {
    Rig rig;
    rig.line.arriveAt(10 * kSec, "\r");
    DoorHost& host = rig.make();
    int signal = 0;
    host.signalPending = [&] { return signal; };
    pauseFor(host, 100);
    signal = 15;
    EXPECT_TRUE(ends([&] { host.hostWaitKeyFrom("\r"); }));
    EXPECT_EQ(host.endReason(), EndReason::Signal);
    EXPECT_EQ(rig.log, std::vector<std::string>{"Zorvane 1.1 : visit ended by SIGTERM"});
}

TEST(DoorHost, WaitKeyFromDropsOtherKeysAndSequences) {
    Rig rig;
    rig.line.arriveAt(0, "ab\x1bOD").arriveAt(kSec, "c\r\r");
    DoorHost& host = rig.make();
    KeyReader reader(host);
    reader.installHook();
    EXPECT_EQ(host.hostWaitKeyFrom("\r"), '\r');
    EXPECT_EQ(rig.clock.nowUs(), kSec);
    EXPECT_EQ(reader.readKey(), '\r') << "the second Enter is still there, and no Left";
}

TEST(DoorHost, OneWritePerScreen) {
    Rig rig;
    rig.line.arriveAt(kSec, "\r");
    DoorHost& host = rig.make();
    host.hostPrintf("\f");
    for (int y = 1; y <= 24; ++y) {
        host.hostGotoXY(1, y);
        host.hostSetColour(static_cast<uint8_t>(y));
        for (int x = 0; x < 79; ++x) host.hostPutChar('#');
    }
    EXPECT_TRUE(rig.line.writes.empty()) << "nothing goes out before a wait";
    host.hostWaitKeyFrom("\r");
    EXPECT_EQ(rig.line.writes.size(), 1u);
    host.flush();
    EXPECT_EQ(rig.line.writes.size(), 1u) << "nothing changed, nothing sent";
}

TEST(DoorHost, CallerDataFromTheSettings) {
    Rig rig;
    rig.settings.realName = std::string(60, 'R');
    rig.settings.alias = "ann";
    rig.settings.ansi = false;
    rig.settings.node = 3;
    rig.settings.maxNodes = 8;
    rig.settings.moduleDir = "/bbs/zorvane/";
    rig.settings.dataDir = "/bbs/data/";
    DoorHost& host = rig.make();
    EXPECT_EQ(std::string(host.currentUser().realName), std::string(35, 'R')) << "cut to its field";
    EXPECT_STREQ(host.currentUser().alias, "ann");
    EXPECT_EQ(host.currentUser().userFlags & kUserFlagAnsi, 0u);
    EXPECT_EQ(host.nodeNumber(), 3);
    EXPECT_EQ(host.systemConfig().maxNodes, 8);
    EXPECT_STREQ(host.systemConfig().dataDirectory, "/bbs/data/");
    EXPECT_STREQ(host.moduleDirectory(), "/bbs/zorvane/");
}

TEST(DoorHost, IniValuesAreCutAndAbsentOnesEmpty) {
    zorvane::testing::TempFolder folder;
    const std::string path = folder.file("ZORVANE.INI");
    std::ofstream(path) << "StartCredit = 1234567\nAliasMode = Yes\n";
    Rig rig;
    DoorHost& host = rig.make();
    char buffer[16];
    EXPECT_EQ(host.hostReadIniValue(path.c_str(), "startcredit", buffer, 5), 1);
    EXPECT_STREQ(buffer, "12345");
    std::strcpy(buffer, "junk");
    EXPECT_EQ(host.hostReadIniValue(path.c_str(), "ResetMachine", buffer, 5), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(host.hostReadIniValue("/nonexistent/ZORVANE.INI", "AliasMode", buffer, 5), 0);
    EXPECT_STREQ(buffer, "");
}

TEST(DoorHost, SeededRandAndOs2Presence) {
    Rig a, b;
    a.settings.seed = b.settings.seed = 42;
    DoorHost& ha = a.make();
    DoorHost& hb = b.make();
    for (int i = 0; i < 100; ++i) {
        int v = ha.hostRand();
        EXPECT_EQ(v, hb.hostRand());
        EXPECT_GE(v, 0);
    }
    Registers regs;
    regs.ax = 0x4010;
    ha.hostInterrupt(0x2F, regs);
    EXPECT_NE(regs.ax, 0x4010);
    regs.ax = 0x1234;
    ha.hostInterrupt(0x99, regs);
    EXPECT_EQ(regs.ax, 0x1234) << "an unknown interrupt changes nothing";
}

TEST(DoorHost, WindowTitleOnlyOnTheLocalTerminalAndSanitised) {
    Rig local;
    local.settings.localTerminal = true;
    local.make().hostSetWindowTitle("Using\x1b]0;pwned\a Zorvane");
    EXPECT_EQ(local.line.written(), "\x1b]2;Using?]0;pwned? Zorvane\a");

    Rig remote;
    remote.make().hostSetWindowTitle("Using Zorvane 1.0");
    EXPECT_EQ(remote.line.written(), "");
}

}  // namespace
}  // namespace zorvane::door
