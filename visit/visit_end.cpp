// The end-of-visit texts, in one place for the game and the room notice.
#include "visit/visit_end.h"

#include "host/version.h"

namespace zorvane::door {

namespace {

std::string seconds(int n) {
    return std::to_string(n) + (n == 1 ? " second" : " seconds");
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

std::string endNotice(EndReason reason, int idleSeconds) {
    switch (reason) {
        case EndReason::Inactivity:
            return "No key for " + seconds(idleSeconds) + ": the visit ends for inactivity.";
        case EndReason::TimeUp:
            return "Your time online is up: the visit ends.";
        default:
            return "";
    }
}

std::string endLogLine(EndReason reason, int idleSeconds, int signal) {
    // The host's own ends name the product as the game's log lines do.
    const std::string product = kLogPrefix;
    switch (reason) {
        case EndReason::Inactivity:
            return product + "visit ended after " + seconds(idleSeconds) + " without a key";
        case EndReason::TimeUp:
            return product + "visit ended when the caller's time ran out";
        case EndReason::CarrierLost:
            return product + "caller hung up";
        case EndReason::Signal:
            return product + "visit ended by " + signalName(signal);
        case EndReason::None:
            break;
    }
    return "";
}

}  // namespace zorvane::door
