// The door host's side of the caller's terminal: the probe's replies taken
// out of the input, its wait, and the window's resizes acted on.
#include <algorithm>
#include <limits>

#include "visit/door_host.h"

namespace zorvane::door {

void DoorHost::filterProbeReplies() {
    if (!probe_ || probe_->done()) return;
    keys_.clear();
    probe_->feed(readBuffer_, clock_.nowUs(), keys_);
    readBuffer_.swap(keys_);
    // A key split by the line's own delay still joins up.
    if (probe_->roundTripUs() >= 0) input_.fitEscapeWait(probe_->roundTripUs());
}

void DoorHost::checkWindow() {
    std::optional<TerminalSize> report = windowReport();
    if (report) {
        lastSizeFrom_ = reportSource;
        probeSizeTaken_ = true;  // the line's own reports win over the probe's
    } else if (!probeSizeTaken_ && probe_ && probe_->size()) {
        probeSizeTaken_ = true;
        report = probe_->size();
        lastSizeFrom_ = SizeSource::Probe;
    }
    if (!report) return;
    lastSize_ = report;
    if (watching_) actOnWindow(window_.resized(*report));
}

void DoorHost::actOnWindow(WindowAction action) {
    switch (action) {
        case WindowAction::None:
            return;
        case WindowAction::ShowNotice:
            output_.holdForNotice(roomNotice(*window_.size()));
            return;
        case WindowAction::Repaint:
            output_.repaint();
            return;
    }
}

bool DoorHost::watchWindow(std::optional<TerminalSize> size) {
    const bool redrawn = output_.writer().ansi();
    window_.start(std::nullopt);
    watching_ = redrawn;
    if (size) actOnWindow(window_.resized(*size));
    // Under the notice keys are the notice's (see pump): Enter takes it down.
    return redrawn || waitUntil([this] { return !window_.noticeUp(); });
}

bool DoorHost::probeTerminal(bool askCharset, bool askSize, const std::function<bool()>& decided) {
    if (!askCharset && !askSize) return true;
    probe_.emplace(askCharset, askSize, clock_.nowUs());
    output_.writeDirect(TerminalProbe::request(askCharset, askSize));
    if (!askCharset) return true;
    return waitUntil([this, &decided] {
        return probe_->verdict() != ProbeVerdict::Pending || (decided && decided());
    });
}

int64_t DoorHost::nextDueUs() const {
    int64_t at = limits_.nextDueUs();
    if (probe_ && !probe_->done()) at = std::min(at, probe_->nextDeadlineUs());
    return at;
}

}  // namespace zorvane::door
