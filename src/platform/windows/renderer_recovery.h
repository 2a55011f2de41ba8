// What becomes of the page when its renderer fails. A renderer that ended is replaced by loading the page
// again, but a page that ends its renderer as it starts would be loaded again forever: a few ends within a
// minute give up. A renderer that stops answering may only be busy; one that stays so gets one new load of
// the page, and is given up when it stays so again.
#pragma once

#include <chrono>
#include <deque>
#include <optional>

namespace kovalt::platform::windows {

class RendererRecovery {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Step { wait, reload, give_up };

  Step renderer_exited(Clock::time_point now);
  // WebView2 reports a renderer that does not answer every few seconds, until it answers again.
  Step renderer_unresponsive(Clock::time_point now);

 private:
  std::deque<Clock::time_point> exits_;
  std::optional<Clock::time_point> unresponsive_since_;
  std::optional<Clock::time_point> last_unresponsive_;
  bool reloaded_when_unresponsive_ = false;
};

}  // namespace kovalt::platform::windows
