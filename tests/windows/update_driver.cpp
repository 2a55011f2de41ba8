// Drives the launcher's self-update without its window, through the real command table as the page does:
// upd_check, then upd_install. Each reply goes to the standard output. When the installer starts, the
// update ends the process with 0 as in the launcher; 3 means no update was offered, 4 a refused install.
#include "commands/command_table.h"
#include "context/app_context.h"
#include "support/test_window_thread.h"

#include <cstdio>
#include <cstdlib>
#include <future>
#include <iostream>

namespace {

using kovalt::platform::AppHandle;

// The launcher's application as the update commands see it, without a window but with a window thread.
class WindowlessApp final : public AppHandle {
 public:
  void minimize_main_window() override {}
  bool request_exit(int code) override {
    std::cout << "exit " << code << std::endl;
    std::fflush(nullptr);
    std::_Exit(code);
  }
  void emit(const std::string&, const nlohmann::json&) override {}
  void run_on_window_thread(std::function<void()> fn) override { window_.run(std::move(fn)); }

 private:
  kovalt::test::TestWindowThread window_;
};

class PromisedReply final : public kovalt::platform::Reply {
 public:
  void resolve(const nlohmann::ordered_json& value) override { answer_.set_value("reply " + value.dump()); }
  void reject(const std::string& error) override { answer_.set_value("error " + error); }
  std::string wait() { return answer_.get_future().get(); }

 private:
  std::promise<std::string> answer_;
};

std::string call(const kovalt::platform::InvokeHandler& handle, WindowlessApp& app, const std::string& command) {
  auto reply = std::make_shared<PromisedReply>();
  kovalt::platform::InvokeMessage message{command, nlohmann::json::object(), reply, &app};
  if (!handle(message)) return "error unknown command";
  const std::string answer = reply->wait();
  std::cout << command << ": " << answer << std::endl;
  return answer;
}

}  // namespace

int main() {
  const kovalt::AppContext context = kovalt::build_app_context(kovalt::embedded_assets());
  const auto handle = kovalt::command_handler(context);
  WindowlessApp app;
  if (call(handle, app, "upd_check").rfind("reply \"", 0) != 0) return 3;
  call(handle, app, "upd_install");
  return 4;
}
