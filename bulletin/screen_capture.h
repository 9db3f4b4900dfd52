// A host with no caller: the game's drawing goes into an 80 x 24 screen of
// cells and nowhere else, so a bulletin can be made from the very screen a
// caller is shown. Its waits return Enter at once.
#pragma once

#include "host/host.h"
#include "host/screen_model.h"

namespace zorvane::door {

class ScreenCapture : public Host {
  public:
    const ScreenModel& screen() const { return screen_; }

    void hostPutChar(uint8_t ch) override { screen_.put(ch); }
    void hostSetColour(uint8_t attr) override { screen_.setColour(attr); }
    void hostGotoXY(int x, int y) override { screen_.gotoXY(x, y); }
    void hostClearToEol() override { screen_.clearToEol(); }
    int hostPollKey() override { return 0; }
    int hostWaitKeyFrom(const char* keys) override;
    void hostInstallHandler(int, KeyHandler, void*) override {}
    int hostReadIniValue(const char*, const char*, char* buffer, int maxLength) override;
    void hostInterrupt(int, Registers&) override {}
    int hostRand() override { return 0; }
    const char* hostGetEnv(const char*) override { return nullptr; }
    void hostSetWindowTitle(const char*) override {}
    const CurrentUser& currentUser() const override { return user_; }
    const SystemConfig& systemConfig() const override { return system_; }
    int16_t nodeNumber() const override { return 0; }
    const char* moduleDirectory() const override { return ""; }

  protected:
    void hostWrite(std::string_view text) override;
    void hostLogLine(int, std::string_view) override {}

  private:
    ScreenModel screen_;
    CurrentUser user_{};
    SystemConfig system_{};
};

}  // namespace zorvane::door
