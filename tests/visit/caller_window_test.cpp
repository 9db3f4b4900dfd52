// The caller's window: what each resize does to the visit.
#include "visit/caller_window.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace zorvane::door {
namespace {

struct Step {
    std::optional<TerminalSize> size;  // none: the caller pressed Enter
    WindowAction action;
    bool noticeUp;
};

struct WindowCase {
    const char* name;
    std::optional<TerminalSize> start;
    std::vector<Step> steps;
};

constexpr TerminalSize kFit{80, 24}, kWide{132, 50}, kSmall{60, 20}, kSmaller{40, 12};
constexpr std::nullopt_t kEnter = std::nullopt;
using A = WindowAction;

const WindowCase kCases[] = {
    {"growing repaints", kFit, {{kWide, A::Repaint, false}, {kFit, A::Repaint, false}}},
    {"the same size again does nothing", kFit, {{kFit, A::None, false}}},
    {"the first size heard of while playing tears nothing",
     std::nullopt,
     {{kFit, A::None, false}, {kWide, A::Repaint, false}}},
    {"a first size that is too small is told", std::nullopt, {{kSmall, A::ShowNotice, true}}},
    {"shrinking puts up the notice, growing takes it down",
     kFit,
     {{kSmall, A::ShowNotice, true}, {kFit, A::Repaint, false}}},
    {"each new small size is told, a repeat is not",
     kWide,
     {{kSmall, A::ShowNotice, true},
      {kSmall, A::None, true},
      {kSmaller, A::ShowNotice, true},
      {kWide, A::Repaint, false}}},
    {"Enter plays on at the small size",
     kFit,
     {{kSmall, A::ShowNotice, true}, {kEnter, A::Repaint, false}, {kSmall, A::None, false}}},
    {"after playing on small, a smaller size is told again",
     kFit,
     {{kSmall, A::ShowNotice, true}, {kEnter, A::Repaint, false}, {kSmaller, A::ShowNotice, true}}},
    {"after playing on small, room again repaints",
     kFit,
     {{kSmall, A::ShowNotice, true}, {kEnter, A::Repaint, false}, {kFit, A::Repaint, false}}},
    {"a caller told before the game is not told again for that size",
     kSmall,
     {{kSmall, A::None, false}, {kSmaller, A::ShowNotice, true}}},
    {"Enter without a notice does nothing", kFit, {{kEnter, A::None, false}}},
};

TEST(CallerWindow, ActsOnResizesAsTable) {
    for (const auto& c : kCases) {
        CallerWindow window;
        window.start(c.start);
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            A got = s.size ? window.resized(*s.size) : window.playAnyway();
            EXPECT_EQ(got, s.action) << c.name << ", step " << i;
            EXPECT_EQ(window.noticeUp(), s.noticeUp) << c.name << ", step " << i;
        }
    }
}

}  // namespace
}  // namespace zorvane::door
