// Bytes down the line per machine-screen redraw, as the door host's screen
// writer sends them, beside the bytes the module itself put out.
#include <benchmark/benchmark.h>

#include <string>

#include "game/help_screen.h"
#include "game/machine_screen.h"
#include "game/module.h"
#include "visit/screen_writer.h"

namespace {

using zorvane::door::Encoding;
using zorvane::door::ScreenWriter;

// Just enough of a host to draw screens into a writer.
class WriterHost : public zorvane::Host {
  public:
    WriterHost(Encoding encoding) : writer(encoding, true) {}
    ScreenWriter writer;
    long moduleBytes = 0;

    void hostPutChar(uint8_t ch) override { ++moduleBytes, writer.put(ch); }
    void hostSetColour(uint8_t attr) override { writer.setColour(attr); }
    void hostGotoXY(int x, int y) override { writer.gotoXY(x, y); }
    void hostClearToEol() override { writer.clearToEol(); }
    int hostPollKey() override { return 0; }
    int hostWaitKeyFrom(const char* keys) override { return keys[0]; }
    void hostInstallHandler(int, zorvane::KeyHandler, void*) override {}
    int hostReadIniValue(const char*, const char*, char* buffer, int) override {
        buffer[0] = '\0';
        return 0;
    }
    void hostInterrupt(int, zorvane::Registers&) override {}
    int hostRand() override { return 0; }
    const char* hostGetEnv(const char*) override { return nullptr; }
    void hostSetWindowTitle(const char*) override {}
    const zorvane::CurrentUser& currentUser() const override { return user_; }
    const zorvane::SystemConfig& systemConfig() const override { return system_; }
    int16_t nodeNumber() const override { return 1; }
    const char* moduleDirectory() const override { return "./"; }

  protected:
    void hostWrite(std::string_view text) override {
        for (char c : text) hostPutChar(static_cast<uint8_t>(c));
    }
    void hostLogLine(int, std::string_view) override {}

  private:
    zorvane::CurrentUser user_{};
    zorvane::SystemConfig system_{};
};

// before: what the terminal shows first; then the machine screen is drawn.
template <typename Before>
void redraw(benchmark::State& state, Encoding encoding, Before before) {
    long bytes = 0, moduleBytes = 0, renders = 0;
    for (auto _ : state) {
        state.PauseTiming();
        WriterHost host(encoding);
        zorvane::Module m(host);
        m.state.coinLeft = 120;
        before(m);
        host.writer.render();
        host.moduleBytes = 0;
        state.ResumeTiming();
        zorvane::drawMachineScreen(m);
        std::string out = host.writer.render();
        benchmark::DoNotOptimize(out.data());
        bytes += static_cast<long>(out.size());
        moduleBytes += host.moduleBytes;
        ++renders;
    }
    state.counters["bytes"] = static_cast<double>(bytes) / renders;
    state.counters["module_bytes"] = static_cast<double>(moduleBytes) / renders;
}

void nothing(zorvane::Module&) {}
void sameScreen(zorvane::Module& m) {
    zorvane::drawMachineScreen(m);
}
void otherCredit(zorvane::Module& m) {
    m.state.coinLeft = 7;
    zorvane::drawMachineScreen(m);
    m.state.coinLeft = 120;
}
void helpScreen(zorvane::Module& m) {
    zorvane::showHelpScreen(m.host);
}

}  // namespace

BENCHMARK_CAPTURE(redraw, fresh_cp437, Encoding::Cp437, nothing);
BENCHMARK_CAPTURE(redraw, fresh_utf8, Encoding::Utf8, nothing);
BENCHMARK_CAPTURE(redraw, over_itself_cp437, Encoding::Cp437, sameScreen);
BENCHMARK_CAPTURE(redraw, other_credit_cp437, Encoding::Cp437, otherCredit);
BENCHMARK_CAPTURE(redraw, after_help_cp437, Encoding::Cp437, helpScreen);
BENCHMARK_CAPTURE(redraw, after_help_utf8, Encoding::Utf8, helpScreen);
