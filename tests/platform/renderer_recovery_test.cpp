#ifdef _WIN32
#include "platform/windows/renderer_recovery.h"

#include <gtest/gtest.h>

#include <vector>

namespace kovalt::platform::windows {
namespace {

using Step = RendererRecovery::Step;

// What a fresh recovery decides for each of the reports, given in seconds after a start.
std::vector<Step> steps_for(const std::vector<int>& seconds,
                            Step (RendererRecovery::*report)(RendererRecovery::Clock::time_point)) {
  RendererRecovery recovery;
  const auto start = RendererRecovery::Clock::now();
  std::vector<Step> steps;
  for (int second : seconds) steps.push_back((recovery.*report)(start + std::chrono::seconds(second)));
  return steps;
}

// Each case: the seconds at which the renderer ended, and what the launcher does after each end.
TEST(RendererRecovery, AFewEndsWithinAMinuteGiveUp) {
  const struct {
    std::vector<int> ends;
    std::vector<Step> steps;
  } cases[] = {
      {{0, 1, 2}, {Step::reload, Step::reload, Step::give_up}},
      {{0, 30, 59}, {Step::reload, Step::reload, Step::give_up}},
      {{0, 40, 80, 120}, {Step::reload, Step::reload, Step::reload, Step::reload}},
      {{0, 50, 70, 100}, {Step::reload, Step::reload, Step::reload, Step::give_up}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(steps_for(c.ends, &RendererRecovery::renderer_exited), c.steps) << testing::PrintToString(c.ends);
}

// WebView2 reports an unresponsive renderer every few seconds while it stays so.
TEST(RendererRecovery, AnUnresponsiveRendererIsReloadedOnceThenGivenUp) {
  const struct {
    std::vector<int> reports;
    std::vector<Step> steps;
  } cases[] = {
      // Busy for a moment: nothing happens.
      {{0, 3, 6}, {Step::wait, Step::wait, Step::wait}},
      // Stays so: one new load, and when the new page stays so too, given up.
      {{0, 3, 6, 9, 12, 15, 18, 21, 24, 27},
       {Step::wait, Step::wait, Step::wait, Step::wait, Step::reload, Step::wait, Step::wait, Step::wait, Step::wait,
        Step::give_up}},
      // Answered in between (no reports for a while): each spell counts on its own.
      {{0, 5, 60, 65, 120, 125, 130},
       {Step::wait, Step::wait, Step::wait, Step::wait, Step::wait, Step::wait, Step::reload}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(steps_for(c.reports, &RendererRecovery::renderer_unresponsive), c.steps)
        << testing::PrintToString(c.reports);
}

}  // namespace
}  // namespace kovalt::platform::windows
#endif
