// An application handle whose window thread is a real GTK main loop on a thread of its own (needs a
// display: the suite runs under xvfb-run). One per test program, since GTK lives once per process.
#pragma once

#include "platform/web_shell.h"

#include <thread>

namespace kovalt::test {

class GtkApp : public platform::AppHandle {
 public:
  static GtkApp& instance();

  void minimize_main_window() override {}
  bool request_exit(int) override { return false; }
  void emit(const std::string&, const nlohmann::json&) override {}
  void run_on_window_thread(std::function<void()> fn) override;

 private:
  GtkApp();
  // Ends the loop and waits for its thread, so that the program's exit never tears GTK down under it.
  ~GtkApp() override;

  std::thread loop_;
};

}  // namespace kovalt::test
