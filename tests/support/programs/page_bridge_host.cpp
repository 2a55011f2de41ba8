// The host side of the page's bridge as the Windows launcher has it, for the page's test in Chromium behind
// a stand-in of WebView2's channel: the real bridge (the script the page gets, the messages it takes, the
// scripts of replies and events) talking over standard input and output, one JSON object a line.
// Usage: kovalt_test_page_bridge_host
// Writes {"script": S} first: the script added to every document before the page's own, for the WebView2
// origin; then {"run": S} for each script the host runs in the page, and {"call": N, "cmd": C, "args": A}
// for the Nth command call that reaches the host.
// Reads {"message": T}: a text the page posted; {"answer": N, "ok": V} or {"answer": N, "err": E}: the reply
// to call N; {"emit": E, "payload": V}: an event.
// What the bridge hands to the window's loop runs after the line that caused it, as on the window thread.
#include "platform/page_bridge.h"
#include "platform/page_origin.h"

#include <nlohmann/json.hpp>

#include <deque>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>

namespace {

using nlohmann::json;

void write_line(const json& line) { std::cout << line.dump() << std::endl; }

// The launcher's window commands have no window here.
class NoWindow : public kovalt::platform::AppHandle {
 public:
  void minimize_main_window() override {}
  bool request_exit(int) override { return false; }
  void emit(const std::string&, const json&) override {}
  void run_on_window_thread(std::function<void()> fn) override { fn(); }
};

}  // namespace

int main() {
  std::deque<std::function<void()>> window_loop;
  std::map<long long, std::shared_ptr<kovalt::platform::Reply>> unanswered;
  long long calls = 0;
  kovalt::platform::PageView view;
  view.post = [&](std::function<void()> work) {
    window_loop.push_back(std::move(work));
    return true;
  };
  view.run_script = [](const std::string& script) { write_line({{"run", script}}); };
  view.begin_drag = [] { write_line({{"drag", true}}); };
  kovalt::platform::PageBridge bridge(
      [&](kovalt::platform::InvokeMessage& message) {
        unanswered[++calls] = message.reply;
        write_line({{"call", calls}, {"cmd", message.name}, {"args", message.args}});
        return true;
      },
      kovalt::platform::kWebView2PageOrigin, view);
  NoWindow app;
  write_line({{"script", bridge.page_script()}});
  for (std::string text; std::getline(std::cin, text);) {
    const json line = json::parse(text);
    if (line.contains("message")) {
      bridge.take_message(line["message"].get<std::string>(), app);
    } else if (line.contains("answer")) {
      const auto reply = unanswered.extract(line["answer"].get<long long>()).mapped();
      if (line.contains("err"))
        reply->reject(line["err"].get<std::string>());
      else
        reply->resolve(line["ok"]);
    } else if (line.contains("emit")) {
      bridge.emit(line["emit"].get<std::string>(), line["payload"]);
    }
    while (!window_loop.empty()) {
      auto work = std::move(window_loop.front());
      window_loop.pop_front();
      work();
    }
  }
  return 0;
}
