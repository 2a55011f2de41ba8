#include "platform/windows/renderer_recovery.h"

namespace kovalt::platform::windows {

namespace {

constexpr std::size_t kExitsGivenUp = 3;
constexpr auto kExitsWindow = std::chrono::minutes(1);
constexpr auto kStaysUnresponsive = std::chrono::seconds(10);
// Reports further apart than this are of a new spell: the renderer answered in between.
constexpr auto kReportGap = std::chrono::seconds(15);

}  // namespace

RendererRecovery::Step RendererRecovery::renderer_exited(Clock::time_point now) {
  exits_.push_back(now);
  while (now - exits_.front() > kExitsWindow) exits_.pop_front();
  return exits_.size() >= kExitsGivenUp ? Step::give_up : Step::reload;
}

RendererRecovery::Step RendererRecovery::renderer_unresponsive(Clock::time_point now) {
  if (!last_unresponsive_ || now - *last_unresponsive_ > kReportGap) unresponsive_since_ = now;
  last_unresponsive_ = now;
  if (now - *unresponsive_since_ < kStaysUnresponsive) return Step::wait;
  if (reloaded_when_unresponsive_) return Step::give_up;
  reloaded_when_unresponsive_ = true;
  last_unresponsive_.reset();  // the new page's spell starts afresh
  return Step::reload;
}

}  // namespace kovalt::platform::windows
