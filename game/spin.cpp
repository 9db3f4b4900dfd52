// Play: three reels spun left to right, judged against the pay table, and
// the payout (or the bankruptcy) shown on row 20 and logged.
#include "game/spin.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "game/reels.h"
#include "terminal/colour_writer.h"
#include "terminal/idle.h"

namespace zorvane {

namespace {

constexpr const char* kNoStakeNotice = "@X0FY@X07ou have to put some money in the machine!";
constexpr const char* kWaitMessage = "@X0FP@X07lease @X0FW@X07ait...";
constexpr const char* kLostHead = "  @X0FY@X07ou lost @X0F";
constexpr const char* kLostTail = "@X07 @X0FC@X07oins!";
constexpr const char* kWonHead = "@X0FY@X07ou've won @X0F";
constexpr const char* kWonTail = "@X07 @X0FC@X07oins.";
constexpr const char* kBankrupt = "  @X0FY@X07ou are @X0FBankrupt@X07.";
constexpr const char* kBlankPicture = "@X0F               ";
constexpr const char* kBlankLabel = "@X7F       ";

// Sorts the three stored symbols ascending, in place, by pairwise swaps.
void sortReels(std::array<int16_t, 4>& reels) {
    for (int i = 1; i <= 3; ++i)
        for (int j = i + 1; j <= 3; ++j)
            if (reels[i] > reels[j]) std::swap(reels[i], reels[j]);
}

// The credit is a 16-bit count but a payout can be up to eleven times a
// full machine: add wide and stop at the ends instead of wrapping round.
int16_t addToCredit(int16_t coinLeft, int32_t payout) {
    int64_t sum = int64_t{coinLeft} + payout;
    sum = std::clamp<int64_t>(sum, std::numeric_limits<int16_t>::min(),
                              std::numeric_limits<int16_t>::max());
    return static_cast<int16_t>(sum);
}

void showResult(Module& m, int16_t outcome) {
    Host& host = m.host;
    MachineState& state = m.state;
    if (outcome == kOutcomeLost) {
        writeColoured(host, kLostHead);
        host.hostPrintf("%i", state.inserted);
        writeColoured(host, kLostTail);
        host.hostLog(0, "%sUser loses %i Coins", kLogPrefix, state.inserted);
        return;
    }
    if (outcome == kOutcomeBankrupt) {
        writeColoured(host, kBankrupt);
        state.coinLeft = 0;
        host.hostLog(0, "%sUser is Bankrupt", kLogPrefix);
        return;
    }
    int32_t stake = state.inserted;
    int32_t payout = outcome == kOutcomeHalf ? stake / 2 : stake * outcome;
    writeColoured(host, kWonHead);
    host.hostPrintf("%ld", static_cast<long>(payout));
    writeColoured(host, kWonTail);
    state.coinLeft = addToCredit(state.coinLeft, payout);
    host.hostLog(0, "%sUser wins %ld Coins", kLogPrefix, static_cast<long>(payout));
}

}  // namespace

int16_t judgeReels(int16_t a, int16_t b, int16_t c) {
    for (int16_t k = kRip; k >= kApple; --k) {
        bool triple = a == k && b == k && c == k;
        bool pair = (a == k && b == k) || (b == k && c == k);
        if (!triple && !pair) continue;
        if (k == kRip) return kOutcomeBankrupt;
        // Three of symbol k pay k; two pay k - 1, two Apples paying half.
        return triple ? k : static_cast<int16_t>(k - 1);
    }
    return kOutcomeLost;
}

MenuNext spinAndPay(Module& m) {
    Host& host = m.host;
    if (m.state.inserted == 0) return showMenuNotice(m, 21, kNoStakeNotice);

    for (int16_t reel = 1; reel <= 3; ++reel) {
        spinReel(m, reel);
        pauseFor(host, 500);
    }
    sortReels(m.reelSymbols);

    clearMenuRow(host);
    host.hostGotoXY(34, 20);
    writeColoured(host, kWaitMessage);

    int16_t outcome = judgeReels(m.reelSymbols[1], m.reelSymbols[2], m.reelSymbols[3]);
    clearMenuRow(host);
    host.hostGotoXY(30, 20);
    showResult(m, outcome);
    pauseFor(host, 2000);

    m.state.inserted = 0;
    if (m.config.resetMachine) blankReels(host);
    redrawMenuBar(m);
    return MenuNext::Counters;
}

void blankReels(Host& host) {
    for (int reel = 1; reel <= 3; ++reel) {
        for (int row = 9; row <= 14; ++row) {
            host.hostGotoXY(reelPictureColumn(reel), row);
            writeColoured(host, kBlankPicture);
        }
        host.hostGotoXY(reelLabelColumn(reel), 16);
        writeColoured(host, kBlankLabel);
    }
}

}  // namespace zorvane
