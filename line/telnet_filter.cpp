// The telnet decoder as one transition table per state (RFC 854 commands;
// the options we take: RFC 857 ECHO and RFC 858 SUPPRESS-GO-AHEAD for
// character mode, RFC 1073 NAWS and RFC 1091 TTYPE to learn the terminal).
#include "line/telnet_filter.h"

#include <span>

namespace zorvane::door {

namespace {

constexpr uint8_t kSe = 240;
constexpr uint8_t kSb = 250;
constexpr uint8_t kWill = 251;
constexpr uint8_t kWont = 252;
constexpr uint8_t kDo = 253;
constexpr uint8_t kDont = 254;
constexpr uint8_t kIac = 255;
constexpr uint8_t kEcho = 1;
constexpr uint8_t kSga = 3;
constexpr uint8_t kTtype = 24;
constexpr uint8_t kNaws = 31;
constexpr uint8_t kTtypeIs = 0;
constexpr uint8_t kTtypeSend = 1;

enum class State : uint8_t { Data, Iac, Will, Wont, Do, Dont, Sb, SbIac };
enum class Action : uint8_t {
    Drop,
    Byte,
    Cr,
    Lf,
    Nul,
    Ff,
    AnswerWill,
    NoteWont,
    AnswerDo,
    SubStart,
    SubByte,
    SubEnd,
};

// A byte in [lo, hi] does action and moves to next; the first row that
// matches wins, and every state's last row matches any byte.
struct Transition {
    uint8_t lo, hi;
    Action action;
    State next;
};

// Data: the caller's keys. Enter comes as CR LF, CR NUL, or a lone CR or
// LF from clients that ignore the protocol; NUL alone is the NVT no-op.
constexpr Transition kData[] = {
    {0x00, 0x00, Action::Nul, State::Data},  {0x0A, 0x0A, Action::Lf, State::Data},
    {0x0D, 0x0D, Action::Cr, State::Data},   {kIac, kIac, Action::Drop, State::Iac},
    {0x00, 0xFF, Action::Byte, State::Data},
};

// After IAC: IAC again is the data byte 0xFF; the four option verbs and SB
// take more bytes; every other command (NOP, GA, AYT, a stray SE...) is two
// bytes long and means nothing to a door.
constexpr Transition kIacSeen[] = {
    {kIac, kIac, Action::Ff, State::Data},     {kWill, kWill, Action::Drop, State::Will},
    {kWont, kWont, Action::Drop, State::Wont}, {kDo, kDo, Action::Drop, State::Do},
    {kDont, kDont, Action::Drop, State::Dont}, {kSb, kSb, Action::SubStart, State::Sb},
    {0x00, 0xFF, Action::Drop, State::Data},
};

// The option byte of a request. A refusal (WONT, DONT) is never answered,
// so two ends that both refuse cannot loop; a WONT is only taken note of.
constexpr Transition kWillSeen[] = {{0x00, 0xFF, Action::AnswerWill, State::Data}};
constexpr Transition kWontSeen[] = {{0x00, 0xFF, Action::NoteWont, State::Data}};
constexpr Transition kDoSeen[] = {{0x00, 0xFF, Action::AnswerDo, State::Data}};
constexpr Transition kDontSeen[] = {{0x00, 0xFF, Action::Drop, State::Data}};

// Subnegotiation (NAWS, TTYPE...): everything up to IAC SE is kept aside
// and looked at when it ends.
constexpr Transition kSbSeen[] = {
    {kIac, kIac, Action::Drop, State::SbIac},
    {0x00, 0xFF, Action::SubByte, State::Sb},
};

// IAC inside a subnegotiation: SE ends it, IAC IAC is an escaped 0xFF
// within it. Anything else means the client never closed it; take the byte
// as the command it is, so one broken SB cannot swallow the caller's keys.
constexpr Transition kSbIacSeen[] = {
    {kSe, kSe, Action::SubEnd, State::Data},   {kIac, kIac, Action::SubByte, State::Sb},
    {kWill, kWill, Action::Drop, State::Will}, {kWont, kWont, Action::Drop, State::Wont},
    {kDo, kDo, Action::Drop, State::Do},       {kDont, kDont, Action::Drop, State::Dont},
    {kSb, kSb, Action::SubStart, State::Sb},   {0x00, 0xFF, Action::Drop, State::Data},
};

std::span<const Transition> table(State state) {
    switch (state) {
        case State::Data:
            return kData;
        case State::Iac:
            return kIacSeen;
        case State::Will:
            return kWillSeen;
        case State::Wont:
            return kWontSeen;
        case State::Do:
            return kDoSeen;
        case State::Dont:
            return kDontSeen;
        case State::Sb:
            return kSbSeen;
        case State::SbIac:
            return kSbIacSeen;
    }
    return kData;
}

void command(std::string& out, uint8_t verb, uint8_t option) {
    out += static_cast<char>(kIac);
    out += static_cast<char>(verb);
    out += static_cast<char>(option);
}

}  // namespace

std::string TelnetFilter::initialOffer() {
    std::string offer;
    command(offer, kWill, kEcho);
    command(offer, kWill, kSga);
    command(offer, kDo, kSga);
    command(offer, kDo, kNaws);
    command(offer, kDo, kTtype);
    return offer;
}

void TelnetFilter::feed(std::string_view bytes, std::string& data, std::string& replies) {
    for (char ch : bytes) {
        const auto byte = static_cast<uint8_t>(ch);
        for (const Transition& t : table(static_cast<State>(state_))) {
            if (byte < t.lo || byte > t.hi) continue;
            apply(static_cast<uint8_t>(t.action), byte, data, replies);
            state_ = static_cast<uint8_t>(t.next);
            break;
        }
    }
}

void TelnetFilter::apply(uint8_t action, uint8_t byte, std::string& data, std::string& replies) {
    switch (static_cast<Action>(action)) {
        case Action::Drop:
            return;
        case Action::Byte:
            afterCr_ = false;
            data += static_cast<char>(byte);
            return;
        case Action::Cr:
            // Sent at once: waiting for the LF would stall a lone-CR client.
            afterCr_ = true;
            data += '\r';
            return;
        case Action::Lf:
            if (!afterCr_) data += '\r';
            afterCr_ = false;
            return;
        case Action::Nul:
            afterCr_ = false;
            return;
        case Action::Ff:
            afterCr_ = false;
            data += static_cast<char>(kIac);
            return;
        case Action::AnswerWill:
            answerWill(byte, replies);
            return;
        case Action::NoteWont:
            answerWont(byte);
            return;
        case Action::AnswerDo:
            answerDo(byte, replies);
            return;
        case Action::SubStart:
            sub_.clear();
            return;
        case Action::SubByte:
            if (sub_.size() < kMaxSubnegotiation) sub_ += static_cast<char>(byte);
            return;
        case Action::SubEnd:
            endSubnegotiation();
            return;
    }
}

void TelnetFilter::answerWill(uint8_t option, std::string& replies) {
    // The client's SGA is what our DO asked for; ECHO on its side would
    // echo every key twice. NAWS and TTYPE are wanted: a WILL answers our
    // DO, or is an offer we take (once; a repeat changes nothing).
    if (option == kNaws || option == kTtype) {
        bool& on = option == kNaws ? nawsOn_ : ttypeOn_;
        bool& asked = option == kNaws ? askedNaws_ : askedTtype_;
        if (on) return;
        on = true;
        if (option == kTtype) refusedTtype_ = false;
        if (!asked) command(replies, kDo, option);
        asked = false;
        // One name is enough: asking again walks the client's list.
        if (option == kTtype && !sentTtypeSend_) replies += askTerminalName();
        return;
    }
    if (option == kSga || refusedWill_[option]) return;
    refusedWill_[option] = true;
    command(replies, kDont, option);
}

std::string TelnetFilter::askTerminalName() {
    if (sentTtypeSend_ || refusedTtype_ || terminalName_) return {};
    sentTtypeSend_ = true;
    std::string send;
    for (uint8_t b : {kIac, kSb, kTtype, kTtypeSend, kIac, kSe}) send += static_cast<char>(b);
    return send;
}

void TelnetFilter::answerWont(uint8_t option) {
    if (option == kNaws) {
        askedNaws_ = nawsOn_ = false;
    } else if (option == kTtype) {
        askedTtype_ = ttypeOn_ = false;
        refusedTtype_ = true;
    }
}

void TelnetFilter::answerDo(uint8_t option, std::string& replies) {
    // DO ECHO and DO SGA acknowledge our WILL; the rest we cannot do.
    if (option == kEcho || option == kSga || refusedDo_[option]) return;
    refusedDo_[option] = true;
    command(replies, kWont, option);
}

void TelnetFilter::endSubnegotiation() {
    const auto at = [this](std::size_t i) { return static_cast<uint8_t>(sub_[i]); };
    if (sub_.size() == 5 && at(0) == kNaws) {
        const int columns = at(1) << 8 | at(2), rows = at(3) << 8 | at(4);
        // 0 is how a client says it does not know.
        if (columns > 0 && rows > 0) {
            windowSize_ = TerminalSize{columns, rows};
            ++windowReports_;
        }
    } else if (sub_.size() >= 2 && at(0) == kTtype && at(1) == kTtypeIs && !terminalName_) {
        // The name goes into the log: printable ASCII only, and short.
        std::string name;
        for (std::size_t i = 2; i < sub_.size() && name.size() < kMaxTerminalName; ++i)
            if (at(i) > 0x20 && at(i) < 0x7F) name += sub_[i];
        if (name.empty())
            refusedTtype_ = true;
        else
            terminalName_ = std::move(name);
    }
    sub_.clear();
}

void TelnetFilter::escapeOutput(std::string_view bytes, std::string& out) {
    out.reserve(out.size() + bytes.size());
    for (char ch : bytes) {
        out += ch;
        if (static_cast<uint8_t>(ch) == kIac) out += ch;
    }
}

}  // namespace zorvane::door
