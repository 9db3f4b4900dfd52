// The scripted line: events in time order, delivered as the clock passes them.
#include "tests/support/scripted_connection.h"

#include <algorithm>
#include <stdexcept>

namespace zorvane::testing {

using door::ReadStatus;

ScriptedConnection& ScriptedConnection::arriveAt(int64_t us, std::string_view bytes) {
    Event e{us, false, std::string(bytes)};
    auto pos = std::upper_bound(events_.begin(), events_.end(), us,
                                [](int64_t t, const Event& ev) { return t < ev.at; });
    events_.insert(pos, std::move(e));
    return *this;
}

ScriptedConnection& ScriptedConnection::hangUpAt(int64_t us) {
    Event e{us, true, {}};
    auto pos = std::upper_bound(events_.begin(), events_.end(), us,
                                [](int64_t t, const Event& ev) { return t < ev.at; });
    events_.insert(pos, std::move(e));
    return *this;
}

ScriptedConnection& ScriptedConnection::breakWritesAt(int64_t us) {
    breakWritesAt_ = us;
    return *this;
}

ReadStatus ScriptedConnection::readAvailable(std::string& into) {
    if (closed_) {
        ++readsAfterClose;
        return ReadStatus::Closed;
    }
    bool got = false;
    while (!events_.empty() && events_.front().at <= clock_.nowUs()) {
        Event e = std::move(events_.front());
        events_.pop_front();
        if (e.hangUp) {
            closed_ = true;
            // Bytes that came before the hang-up are still delivered.
            return got ? ReadStatus::Data : ReadStatus::Closed;
        }
        into += e.bytes;
        got = true;
    }
    return got ? ReadStatus::Data : ReadStatus::Empty;
}

bool ScriptedConnection::writeAll(std::string_view bytes) {
    if (breakWritesAt_ >= 0 && clock_.nowUs() >= breakWritesAt_) return false;
    writes.emplace_back(bytes);
    writeTimes.push_back(clock_.nowUs());
    return true;
}

bool ScriptedConnection::waitReadable(int64_t timeoutUs) {
    waits.push_back(timeoutUs);
    if (closed_) return true;
    if (events_.empty()) {
        if (timeoutUs < 0) throw std::logic_error("scripted connection: a wait without end");
        clock_.advance(timeoutUs);
        return false;
    }
    int64_t next = events_.front().at;
    if (next <= clock_.nowUs()) return true;
    if (timeoutUs >= 0 && next > clock_.nowUs() + timeoutUs) {
        clock_.advance(timeoutUs);
        return false;
    }
    clock_.advanceTo(next);
    return true;
}

std::string ScriptedConnection::written() const {
    std::string all;
    for (const auto& w : writes) all += w;
    return all;
}

}  // namespace zorvane::testing
