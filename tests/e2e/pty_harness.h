// Runs the real zorvane on a pseudo-terminal and reads its screen back
// through the tests' virtual terminal (libvterm): start it, type at
// it, wait for text, look at cells, wait for it to end.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/patience.h"
#include "tests/support/virtual_terminal.h"

namespace zorvane::e2e {

using namespace std::chrono_literals;

using testing::kPatience;
using testing::ScreenCell;

class PtyHarness {
  public:
    // The emulator answers the program's cursor-position reports, as a real
    // terminal does; utf8=false makes it an 8-bit terminal.
    explicit PtyHarness(int rows = 24, int cols = 80, bool utf8 = true);
    ~PtyHarness();  // kills the program if it still runs
    PtyHarness(const PtyHarness&) = delete;
    PtyHarness& operator=(const PtyHarness&) = delete;

    // Starts ZORVANE_BINARY with args, in workDir when given. The program
    // gets a small clean environment (PATH, HOME, TERM=xterm, LC_ALL=C.UTF-8)
    // plus env ("NAME=value", overriding).
    void start(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
               const std::string& workDir = "");
    // The same with another program: a client that talks to a door.
    void startProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& env = {}, const std::string& workDir = "");

    // Types bytes at the terminal.
    void send(std::string_view bytes);
    // The user resizes the window: the pty's size (the program gets
    // SIGWINCH) and the emulator's.
    void resize(int rows, int cols);
    // Bytes drawn on the emulator's screen that the program never sent, as a
    // terminal that tore its picture on a resize.
    void scribble(std::string_view bytes) { screen_.feed(bytes); }
    // Reads the program's output until the screen shows text somewhere, or
    // the time runs out.
    bool waitForText(std::string_view text, std::chrono::milliseconds timeout = kPatience);
    // Reads whatever output comes within this time.
    void settle(std::chrono::milliseconds time = 100ms);
    // Reads until the program has sent these bytes, or the time runs out.
    bool waitForOutput(std::string_view bytes, std::chrono::milliseconds timeout = kPatience);
    // While held, the emulator's answers are kept back; releasing sends them.
    void holdReplies(bool hold);

    // Rows and columns count from 1.
    std::string row(int y) const { return screen_.row(y); }
    std::string screenText() const { return screen_.screenText(); }
    ScreenCell cell(int x, int y) const { return screen_.cell(x, y); }
    std::optional<std::pair<int, int>> find(std::string_view text) const {
        return screen_.find(text);
    }

    // Waits for the program to end: its waitpid status, or nullopt.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout = kPatience);
    void signal(int sig);
    // Closes the terminal's master side, as a caller who drops the line:
    // no more output is read after it.
    void hangUp();
    // The terminal's settings now; still readable after the program ended.
    termios terminalSettings() const;

    pid_t pid() const { return pid_; }
    std::pair<int, int> cursor() const { return screen_.cursor(); }  // {x, y}
    int bells() const { return screen_.bells(); }
    const std::string& output() const { return output_; }

  private:
    bool pump(int timeoutMs);

    int rows_, cols_;
    int master_ = -1, slave_ = -1;
    pid_t pid_ = -1;
    bool exited_ = false;
    int status_ = 0;
    testing::VirtualTerminal screen_;
    std::string output_;
    bool holdReplies_ = false;
    std::string heldReplies_;
};

// Starts the program with args and walks it past a title prompt, if one
// waits, to the machine screen, for as long as patience lasts.
void startAtTheMachine(PtyHarness& pty, const std::vector<std::string>& args);

}  // namespace zorvane::e2e
