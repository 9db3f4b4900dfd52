// The telnet line's terminal name: learnt whenever the client sends it,
// and not asked of a client that refuses TTYPE.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "line/connection.h"

namespace zorvane::door {
namespace {

const std::string IAC = "\xff", SB = "\xfa", SE = "\xf0", WILL = "\xfb", WONT = "\xfc", DO = "\xfd";
const std::string TTYPE(1, '\x18'), SEND(1, '\x01'), IS(1, '\0');
const std::string kSendName = IAC + SB + TTYPE + SEND + IAC + SE;

// A telnet client as RFC 1143 has it: it answers a DO only when the option
// changes. One that enabled TTYPE for an earlier door in the same call
// (already) stays silent on the new DO, yet answers each SEND with its name.
// Its answers take a round trip of rttUs; waits move the clock.
class Rfc1143Client : public Connection {
  public:
    Rfc1143Client(int64_t& now, bool already, int64_t rttUs)
        : now_(now), already_(already), rttUs_(rttUs) {}

    bool writeAll(std::string_view bytes) override {
        std::string b(bytes);
        written += b;
        if (b.find(IAC + DO + TTYPE) != std::string::npos && !already_) {
            already_ = true;
            answer(IAC + WILL + TTYPE);
        }
        if (b.find(kSendName) != std::string::npos && already_)
            answer(IAC + SB + TTYPE + IS + "SyncTERM" + IAC + SE);
        return true;
    }
    ReadStatus readAvailable(std::string& into) override {
        if (pending_.empty() || now_ < dueUs_) return ReadStatus::Empty;
        into += pending_;
        pending_.clear();
        return ReadStatus::Data;
    }
    bool waitReadable(int64_t timeoutUs) override {
        if (!pending_.empty() && (timeoutUs < 0 || dueUs_ <= now_ + timeoutUs)) {
            if (dueUs_ > now_) now_ = dueUs_;
            return true;
        }
        if (timeoutUs < 0) throw std::logic_error("a wait without end on a silent line");
        now_ += timeoutUs;
        return false;
    }

    std::string written;

  private:
    void answer(const std::string& bytes) {
        pending_ += bytes;
        dueUs_ = now_ + rttUs_;
    }
    int64_t& now_;
    bool already_;
    int64_t rttUs_;
    std::string pending_;
    int64_t dueUs_ = 0;
};

int count(const std::string& in, const std::string& what) {
    int n = 0;
    for (std::size_t at = in.find(what); at != std::string::npos; at = in.find(what, at + 1)) ++n;
    return n;
}

// The door's first second with the client: waiting for keys as the title
// would, in the given slices, reading whatever came.
void firstSecond(TelnetConnection& line, int64_t& now, int64_t sliceUs) {
    std::string keys;
    while (now < 1'000'000) {
        line.waitReadable(sliceUs);
        line.readAvailable(keys);
    }
    EXPECT_EQ(keys, "") << "negotiation is no key";
}

TEST(TelnetConnection, TheNameIsLearntOnEveryRunOfTheCall) {
    const struct {
        const char* row;
        bool already;  // TTYPE enabled by an earlier door run
        int64_t rttUs, sliceUs;
    } cases[] = {
        {"first run: WILL answers the DO, the name is asked at once", false, 20'000, 300'000},
        {"second run: no answer to the DO, the name is asked after the wait", true, 20'000,
         300'000},
        {"second run, waiting without end for a key", true, 20'000, -1},
        {"second run on a slow line", true, 400'000, 100'000},
    };
    for (const auto& c : cases) {
        int64_t now = 0;
        Rfc1143Client client(now, c.already, c.rttUs);
        TelnetConnection line(client, [&now] { return now; });
        ASSERT_TRUE(line.start()) << c.row;
        if (c.sliceUs < 0) {
            // A title waiting for Enter: the wait must still end in time to ask.
            std::string keys;
            while (!line.filter().terminalName() && now < 5'000'000) {
                try {
                    line.waitReadable(-1);
                } catch (const std::logic_error&) {
                    ADD_FAILURE() << c.row << ": the door waited for ever without asking";
                    break;
                }
                line.readAvailable(keys);
            }
        } else {
            firstSecond(line, now, c.sliceUs);
        }
        EXPECT_EQ(line.filter().terminalName(), std::optional<std::string>("SyncTERM")) << c.row;
        EXPECT_EQ(count(client.written, kSendName), 1) << c.row << ": asked once";
    }
}

TEST(TelnetConnection, AClientThatRefusesTtypeIsNotAsked) {
    int64_t now = 0;
    struct Refuser : Connection {
        int64_t& now;
        std::string written, pending;
        explicit Refuser(int64_t& n) : now(n) {}
        bool writeAll(std::string_view b) override {
            if (std::string(b).find(IAC + DO + TTYPE) != std::string::npos)
                pending += IAC + WONT + TTYPE;
            written += b;
            return true;
        }
        ReadStatus readAvailable(std::string& into) override {
            into += pending;
            const bool got = !pending.empty();
            pending.clear();
            return got ? ReadStatus::Data : ReadStatus::Empty;
        }
        bool waitReadable(int64_t t) override {
            if (!pending.empty()) return true;
            now += t;
            return false;
        }
    } client(now);
    TelnetConnection line(client, [&now] { return now; });
    ASSERT_TRUE(line.start());
    firstSecond(line, now, 200'000);
    EXPECT_EQ(count(client.written, kSendName), 0);
    EXPECT_TRUE(line.filter().terminalNameSettled());
}

}  // namespace
}  // namespace zorvane::door
