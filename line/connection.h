// The line to the caller: read what is waiting, write, wait for input with a
// time limit, and notice a hang-up. A file-descriptor side for terminals,
// pipes and sockets, and telnet spoken on top of another line.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "line/telnet_filter.h"

namespace zorvane::door {

enum class ReadStatus {
    Data,    // bytes were appended
    Empty,   // nothing is waiting
    Closed,  // end of input, hang-up or a broken line: nothing more will come
};

class Connection {
  public:
    virtual ~Connection() = default;
    // Appends what is waiting, without blocking.
    virtual ReadStatus readAvailable(std::string& into) = 0;
    // Writes every byte; false once the line is broken.
    virtual bool writeAll(std::string_view bytes) = 0;
    // Waits at most timeoutUs (negative: no limit) for input or a hang-up.
    // True when something may be waiting (or a signal came), false when the
    // time ran out.
    virtual bool waitReadable(int64_t timeoutUs) = 0;
};

// A terminal, a pair of pipes or a socket. The descriptors stay in blocking
// mode (stdin is usually shared with the BBS); reads are only made once poll
// says they will not block, and writes go out without blocking. wakeFd,
// when given, ends a wait early: the signal handlers write to it.
class FdConnection : public Connection {
  public:
    FdConnection(int inFd, int outFd, int wakeFd = -1);
    ~FdConnection() override;
    FdConnection(const FdConnection&) = delete;
    FdConnection& operator=(const FdConnection&) = delete;
    ReadStatus readAvailable(std::string& into) override;
    bool writeAll(std::string_view bytes) override;
    bool waitReadable(int64_t timeoutUs) override;

    // How long a write may find the line full before the caller counts as
    // gone: a client that stops reading but never closes would otherwise
    // hold the door in a blocking write for ever.
    static constexpr int kWriteStallMs = 60'000;
    void setWriteStallMs(int ms) { stallMs_ = ms; }

  private:
    ssize_t writeSome(std::string_view bytes);
    bool waitWritable();

    int in_, out_, wake_;
    int writeFd_;            // out_, or a non-blocking second open of it
    int ownedWriteFd_ = -1;  // that second open, closed with this
    bool outIsSocket_ = false;
    bool toggleBlocking_ = false;
    int stallMs_ = kWriteStallMs;
};

// Telnet spoken on another connection: every read is decoded and the
// option requests answered, every write has its 0xFF doubled. Only bytes
// the caller typed come out of readAvailable.
class TelnetConnection : public Connection {
  public:
    // Microseconds on a clock that never goes backwards.
    using NowUs = std::function<int64_t()>;
    explicit TelnetConnection(Connection& line, NowUs nowUs = steadyNowUs)
        : line_(line), nowUs_(std::move(nowUs)) {}
    // Sends the door's opening offer; false when the line is already broken.
    bool start();
    // How long a DO TTYPE may go without WILL or WONT before the name is
    // asked for anyway: a round trip, with room to spare.
    static constexpr int64_t kNegotiationWaitUs = 500'000;
    ReadStatus readAvailable(std::string& into) override;
    bool writeAll(std::string_view bytes) override;
    bool waitReadable(int64_t timeoutUs) override;

    // A window size the client reported since the last call, or none.
    std::optional<TerminalSize> takeWindowReport();
    const TelnetFilter& filter() const { return filter_; }

  private:
    static int64_t steadyNowUs();
    // Sends the name request once the negotiation wait is over.
    void askNameWhenDue();

    Connection& line_;
    NowUs nowUs_;
    int64_t askNameAtUs_ = 0;
    bool broken_ = false;
    TelnetFilter filter_;
    unsigned reportsTaken_ = 0;
    std::string raw_, replies_, escaped_;
};

}  // namespace zorvane::door
