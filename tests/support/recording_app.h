// Stand-ins for the shell in command tests: an application handle and a reply that record what they get.
// The handle's window thread is a loop of its own, as the shell's is.
#pragma once

#include "platform/web_shell.h"
#include "support/test_window_thread.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kovalt::test {

class RecordingApp : public platform::AppHandle {
 public:
  void minimize_main_window() override { ++minimized; }
  bool request_exit(int code) override {
    exit_codes.push_back(code);
    return exit_accepted;
  }
  void emit(const std::string& event, const nlohmann::json& payload) override {
    std::lock_guard lock(mutex);
    events.emplace_back(event, payload);
  }
  void run_on_window_thread(std::function<void()> fn) override { window.run(std::move(fn)); }

  TestWindowThread window;
  int minimized = 0;
  bool exit_accepted = true;
  std::vector<int> exit_codes;
  std::mutex mutex;
  std::vector<std::pair<std::string, nlohmann::json>> events;
};

// Records the one answer of a call; wait() blocks until it came (for task commands).
class RecordingReply : public platform::Reply {
 public:
  void resolve(const nlohmann::ordered_json& value) override {
    ordered_text = value.dump();
    settle(nlohmann::json(value), std::nullopt);
  }
  void reject(const std::string& error) override { settle(nullptr, error); }

  bool wait(int timeout_ms = 5000) {
    std::unique_lock lock(mutex_);
    return done_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return answers_ > 0; });
  }
  int answers() {
    std::lock_guard lock(mutex_);
    return answers_;
  }
  nlohmann::json value;
  std::string ordered_text;  // the value as the page gets it, keys in the order sent
  std::optional<std::string> error;

 private:
  void settle(const nlohmann::json& v, std::optional<std::string> e) {
    std::lock_guard lock(mutex_);
    value = v;
    error = std::move(e);
    ++answers_;
    done_.notify_all();
  }
  std::mutex mutex_;
  std::condition_variable done_;
  int answers_ = 0;
};

}  // namespace kovalt::test
