// A window thread for the application handles of tests, which behaves like the shell's: a thread of its
// own runs the work handed to it, in order, from a message loop; work handed over on that thread runs at
// once. A function on it that waits for its own loop blocks it, as it would block the launcher's window.
#pragma once

#include "platform/window_thread.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace kovalt::test {

class TestWindowThread {
 public:
  TestWindowThread();
  // Ends the loop once the work before it has run. A loop that stays blocked (a deadlock that a test
  // reported) is left behind rather than waited for.
  ~TestWindowThread();

  const platform::WindowThread& window_thread() const { return window_thread_; }
  // As AppHandle::run_on_window_thread.
  void run(std::function<void()> fn) { window_thread_.run(std::move(fn)); }
  // Waits until the loop has run everything, also what that work posted in turn; false when the loop
  // stays blocked.
  bool drain();

 private:
  struct Loop {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::function<void()>> queue;
    bool quit = false;
    bool ended = false;
  };
  static void serve(const std::shared_ptr<Loop>& loop);

  std::shared_ptr<Loop> loop_ = std::make_shared<Loop>();
  std::thread thread_;
  platform::WindowThread window_thread_;
};

}  // namespace kovalt::test
