// The thread that owns the window, and how work reaches it: work handed over on that thread runs at once,
// work from any other thread goes through the window's message loop. A function that runs on the window
// thread and waits for window-thread work must not wait for its own loop.
#pragma once

#include <functional>
#include <thread>

namespace kovalt::platform {

class WindowThread {
 public:
  // Hands work to the window thread's message loop, to run later; false when it cannot.
  using Post = std::function<bool(std::function<void()>)>;

  WindowThread(std::thread::id owner, Post post) : owner_(owner), post_(std::move(post)) {}

  bool is_current() const { return std::this_thread::get_id() == owner_; }
  // Runs fn on the window thread: at once when called there, else later from its loop. False when it
  // could not be handed over.
  bool run(std::function<void()> fn) const;
  // Runs fn later from the window thread's loop, also when called there.
  bool post(std::function<void()> fn) const { return post_(std::move(fn)); }

 private:
  std::thread::id owner_;
  Post post_;
};

}  // namespace kovalt::platform
