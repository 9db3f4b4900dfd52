// The test host: scripted keys, a record of every call, a virtual clock and
// the screen the calls are applied to.
#include "tests/support/test_host.h"

#include <cstdio>
#include <cstring>

#include "game/module.h"

namespace zorvane::testing {

namespace {

std::string hex2(unsigned v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02X", v & 0xFF);
    return buf;
}

std::string hex4(unsigned v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", v & 0xFFFF);
    return buf;
}

}  // namespace

TestHost::TestHost() {
    setUser("Test Caller");
    setDataDirectory("./");
    system.maxNodes = 1;
}

void TestHost::setUser(std::string_view realName, std::string_view alias, bool ansi) {
    CurrentUser::setText(user.realName, realName);
    CurrentUser::setText(user.alias, alias);
    user.userFlags = ansi ? kUserFlagAnsi : 0;
}

void TestHost::setDataDirectory(std::string_view dir) {
    std::size_t n = std::min(dir.size(), sizeof system.dataDirectory - 1);
    std::memcpy(system.dataDirectory, dir.data(), n);
    system.dataDirectory[n] = '\0';
}

TestHost& TestHost::keys(std::string_view bytes) {
    for (char c : bytes) key(static_cast<uint8_t>(c));
    return *this;
}

TestHost& TestHost::key(uint8_t ch) {
    script_.push_back({Item::Byte, ch});
    return *this;
}

TestHost& TestHost::gap(int polls) {
    script_.push_back({Item::Gap, polls});
    return *this;
}

TestHost& TestHost::hook(int16_t code) {
    script_.push_back({Item::Hook, code});
    return *this;
}

std::vector<std::string> TestHost::callsStartingWith(std::string_view prefix) const {
    std::vector<std::string> out;
    for (const auto& c : calls)
        if (c.compare(0, prefix.size(), prefix) == 0) out.push_back(c);
    return out;
}

void TestHost::hostPutChar(uint8_t ch) {
    if (recordOutput) record("putChar " + hex2(ch));
    output.push_back(static_cast<char>(ch));
    screen.put(ch);
}

void TestHost::hostWrite(std::string_view text) {
    if (recordOutput) record("print " + std::string(text));
    output.append(text);
    for (char c : text) screen.put(static_cast<uint8_t>(c));
}

void TestHost::hostSetColour(uint8_t attr) {
    if (recordOutput) record("setColour " + hex2(attr));
    screen.setColour(attr);
}

void TestHost::hostGotoXY(int x, int y) {
    if (recordOutput) record("gotoXY " + std::to_string(x) + "," + std::to_string(y));
    screen.gotoXY(x, y);
}

void TestHost::hostClearToEol() {
    if (recordOutput) record("clearToEol");
    screen.clearToEol();
}

void TestHost::exhausted() {
    if (endWhenExhausted) hostEndModule();
    throw ScriptExhausted();
}

int TestHost::hostPollKey() {
    ++pollCount;
    if (!typeAhead.empty()) {
        int ch = typeAhead.take();
        if (recordPolls) record("poll " + hex2(ch));
        return ch;
    }
    while (!script_.empty()) {
        Item& item = script_.front();
        if (item.kind == Item::Gap) {
            if (item.value-- > 0) {
                if (recordPolls) record("poll");
                return 0;
            }
            script_.pop_front();
            continue;
        }
        if (item.kind == Item::Hook) {
            int16_t code = static_cast<int16_t>(item.value);
            script_.pop_front();
            record("hook " + hex4(static_cast<uint16_t>(code)));
            if (handler) handler(handlerContext, code);
            if (recordPolls) record("poll");
            return 0;
        }
        int ch = item.value;
        script_.pop_front();
        emptyRun_ = 0;
        if (recordPolls) record("poll " + hex2(ch));
        return ch;
    }
    if (recordPolls) record("poll");
    if (++emptyRun_ > exhaustedAfterPolls) exhausted();
    return 0;
}

int TestHost::hostWaitKeyFrom(const char* keys) {
    record("waitKeyFrom");
    for (;;) {
        if (script_.empty()) exhausted();
        Item item = script_.front();
        script_.pop_front();
        if (item.kind == Item::Hook) {
            record("hook " + hex4(static_cast<uint16_t>(item.value)));
            if (handler) handler(handlerContext, static_cast<int16_t>(item.value));
            continue;
        }
        if (item.kind == Item::Gap) continue;
        if (item.value != 0 && std::strchr(keys, item.value) != nullptr) return item.value;
    }
}

bool TestHost::hostFloodWaiting(const char* keys) {
    if (!flooding) return false;
    if (keys == nullptr && !typeAhead.empty()) return true;
    for (const Item& item : script_) {
        if (item.kind == Item::Gap && item.value > 0) return false;
        if (item.kind == Item::Gap) continue;
        if (keys == nullptr) return true;
        if (item.kind == Item::Byte && item.value != 0 && std::strchr(keys, item.value) != nullptr)
            return true;
    }
    return false;
}

void TestHost::hostInstallHandler(int kind, KeyHandler h, void* context) {
    record("installHandler " + std::to_string(kind));
    handlerKind = kind;
    handler = h;
    handlerContext = context;
}

void TestHost::hostLogLine(int level, std::string_view line) {
    record("log " + std::to_string(level) + " " + std::string(line));
    logLines.emplace_back(line);
}

int TestHost::hostReadIniValue(const char* file, const char* key, char* buffer, int maxLength) {
    iniReads.push_back(std::string(file) + "|" + key);
    record(std::string("readIni ") + key);
    auto it = iniValues.find(key);
    std::string value = it == iniValues.end() ? std::string() : it->second;
    if (static_cast<int>(value.size()) > maxLength) value.resize(maxLength);
    std::memcpy(buffer, value.c_str(), value.size() + 1);
    return it == iniValues.end() ? 0 : 1;
}

void TestHost::hostInterrupt(int number, Registers& regs) {
    record("int " + hex2(number) + " ax=" + hex4(regs.ax) + " bx=" + hex4(regs.bx) +
           " cx=" + hex4(regs.cx) + " dx=" + hex4(regs.dx));
    if (number == 0x15 && (regs.ax >> 8) == 0x83) {
        clockMs += (static_cast<uint32_t>(regs.cx) << 16) | regs.dx;
        return;
    }
    if (number == 0x16 && (regs.ax >> 8) == 0x05) {
        bool stored = typeAhead.store(static_cast<uint8_t>(regs.cx & 0xFF));
        regs.ax = static_cast<uint16_t>((regs.ax & 0xFF00) | (stored ? 0 : 1));
        return;
    }
    if (number == 0x2F && regs.ax == 0x4010) {
        if (os2Present) regs.ax = 0x0000;
        return;
    }
    ++idleCalls;
}

int TestHost::hostRand() {
    if (!randValues.empty()) {
        int v = randValues.front();
        randValues.pop_front();
        return v;
    }
    return static_cast<int>(generator() & 0x7FFFFFFF);
}

const char* TestHost::hostGetEnv(const char* name) {
    auto it = environment.find(name);
    return it == environment.end() ? nullptr : it->second.c_str();
}

void TestHost::hostSetWindowTitle(const char* title) {
    record(std::string("windowTitle ") + title);
    windowTitles.emplace_back(title);
}

int runModule(TestHost& host) {
    char name[] = "zorvane";
    char* argv[] = {name, nullptr};
    return moduleEntry(host, 1, argv);
}

}  // namespace zorvane::testing
