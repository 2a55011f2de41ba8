// The real window under Xvfb: pages from the embedded files reach the host through the bridge, get
// replies and events; pages of any other origin get nothing.
#include "host/dispatcher.h"
#include "platform/web_shell.h"
#include "support/loopback.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

namespace kovalt {
namespace {

// A loopback HTTP server for the foreign pages: serves fixed bodies by path and remembers what was asked.
class ForeignSite {
 public:
  explicit ForeignSite(std::map<std::string, std::string> pages) : pages_(std::move(pages)) {
    fd_ = test::listen_on_loopback(port_);
    thread_ = std::thread([this] { serve(); });
  }
  ~ForeignSite() {
    shutdown(fd_, SHUT_RDWR);
    close(fd_);
    thread_.join();
  }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::vector<std::string> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  void serve() {
    for (;;) {
      const int client = accept(fd_, nullptr, nullptr);
      if (client < 0) return;
      char buffer[4096];
      const ssize_t n = read(client, buffer, sizeof buffer);
      std::string request(buffer, n > 0 ? n : 0);
      const auto start = request.find(' ') + 1;
      const std::string path = request.substr(start, request.find(' ', start) - start);
      {
        std::lock_guard lock(mutex_);
        requests_.push_back(path);
      }
      const auto page = pages_.find(path.substr(0, path.find('?')));
      const std::string body = page == pages_.end() ? "" : page->second;
      const std::string response = std::string("HTTP/1.1 ") + (page == pages_.end() ? "404 Not Found" : "200 OK") +
                                   "\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(body.size()) +
                                   "\r\nConnection: close\r\n\r\n" + body;
      (void)!write(client, response.data(), response.size());
      close(client);
    }
  }
  std::map<std::string, std::string> pages_;
  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> requests_;
};

// Runs one window with the given embedded pages and command table until a command ends it (or the
// time runs out, exit code 99).
int run_window(const std::map<std::string, std::string>& pages, std::span<const CommandSpec> table,
               const std::string& start_page, const std::filesystem::path& storage) {
  platform::TaskRuntime runtime(2, 2);
  platform::ShellSettings settings;
  settings.assets = [&](std::string_view path) -> std::optional<std::string> {
    const auto page = pages.find(std::string(path));
    if (page == pages.end()) return std::nullopt;
    return page->second;
  };
  settings.on_invoke = [&](platform::InvokeMessage& message) { return dispatch(table, runtime, message); };
  settings.storage_dir = storage;
  std::string error;
  auto shell = platform::WebShell::create(std::move(settings), error);
  if (!shell) {
    ADD_FAILURE() << error;
    return -1;
  }
  platform::WindowEntry entry;
  entry.label = "main";
  entry.page = start_page;
  entry.title = "test";
  entry.width = 640;
  entry.height = 360;
  entry.resizable = false;
  entry.decorations = false;
  if (!shell->create_window(entry, "--autoplay-policy=no-user-gesture-required", std::nullopt, error)) {
    ADD_FAILURE() << error;
    return -1;
  }
  std::atomic<bool> finished{false};
  std::thread watchdog([&] {
    for (int i = 0; i < 600 && !finished; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!finished) shell->request_exit(99);
  });
  const int code = shell->run();
  finished = true;
  watchdog.join();
  return code;
}

TEST(WebShell, OwnPageInvokesCommandsAndReceivesEvents) {
  const std::string page = R"(<!doctype html><meta charset="utf-8"><script>
    (async () => {
      const host = window.__KOVALT__;
      const report = {};
      report.echo = await host.invoke('echo', { text: 'привет' });
      try { await host.invoke('missing', {}); } catch (e) { report.missing = e; }
      try { await host.invoke('echo', { text: 5 }); } catch (e) { report.bad = e; }
      const got = new Promise((resolve) => host.listen('ping', (e) => resolve(e.payload)));
      const unlisten = await host.listen('ping', () => { report.unlistened = 'called'; });
      unlisten();
      await host.invoke('emit_ping', {});
      report.event = await got;
      await host.invoke('report', { report });
    })();
  </script>)";
  std::mutex mutex;
  nlohmann::json report;
  std::vector<CommandSpec> table{
      {"echo", RunMode::task,
       [](CommandArgs& a, platform::AppHandle&) -> CommandResult {
         auto text = a.text("text");
         if (!a) return a.error();
         return nlohmann::json{{"echoed", *text}};
       }},
      {"emit_ping", RunMode::inline_call,
       [](CommandArgs&, platform::AppHandle& app) -> CommandResult {
         app.emit("ping", {{"n", 7}});
         return nlohmann::json(nullptr);
       }},
      {"report", RunMode::inline_call,
       [&](CommandArgs& a, platform::AppHandle& app) -> CommandResult {
         std::lock_guard lock(mutex);
         report = a.any("report").value_or(nullptr);
         app.request_exit(0);
         return nlohmann::json(nullptr);
       }},
  };
  test::TempDir storage;
  EXPECT_EQ(run_window({{"/index.html", page}}, table, "index.html", storage.path()), 0);
  EXPECT_EQ(report["echo"], (nlohmann::json{{"echoed", "привет"}}));
  EXPECT_EQ(report["missing"], "Command missing not found");
  EXPECT_EQ(report["bad"], "invalid args `text` for command `echo`: invalid type: integer `5`, expected a string");
  EXPECT_EQ(report["event"], (nlohmann::json{{"n", 7}}));
  EXPECT_FALSE(report.contains("unlistened"));
}

// Local storage lives in the storage folder and is there again for the next run; sound may start
// without a click when the autoplay switch is given.
TEST(WebShell, StorageSurvivesARestartAndAudioStartsWithoutAGesture) {
  const std::string writer = R"(<!doctype html><script>
    (async () => {
      const before = localStorage.getItem('kovalt_opt');
      localStorage.setItem('kovalt_opt', '{"vol":0.5}');
      const audio = new AudioContext();
      await new Promise((r) => setTimeout(r, 200));
      await window.__KOVALT__.invoke('report', { report: { before, audio: audio.state } });
    })();
  </script>)";
  const std::string reader = R"(<!doctype html><script>
    window.__KOVALT__.invoke('report', { report: { before: localStorage.getItem('kovalt_opt') } });
  </script>)";
  std::vector<nlohmann::json> reports;
  std::vector<CommandSpec> table{
      {"report", RunMode::inline_call,
       [&](CommandArgs& a, platform::AppHandle& app) -> CommandResult {
         reports.push_back(a.any("report").value_or(nullptr));
         app.request_exit(0);
         return nlohmann::json(nullptr);
       }},
  };
  test::TempDir storage;
  EXPECT_EQ(run_window({{"/index.html", writer}}, table, "index.html", storage.path()), 0);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_TRUE(reports[0]["before"].is_null());
  EXPECT_EQ(reports[0]["audio"], "running");
  // Within one process WebKit's storage of the first window commits on its own schedule, which the next
  // window's storage does not wait for (a launcher that ends hands it over when its process goes): the
  // window that only reads is opened again until what was stored shows, a bounded number of times.
  constexpr int kReadingWindows = 10;
  for (int opened = 0; opened < kReadingWindows && reports.back()["before"] != "{\"vol\":0.5}"; ++opened)
    EXPECT_EQ(run_window({{"/index.html", reader}}, table, "index.html", storage.path()), 0);
  EXPECT_EQ(reports.back()["before"], "{\"vol\":0.5}");
}

TEST(WebShell, PagesOfOtherOriginsGetNothing) {
  // A foreign page tries the bridge in every way it can see: the global, and the raw message channel
  // with made-up messages; then it tells its server what it saw.
  const std::string foreign = R"(<!doctype html><script>
    const seen = typeof window.__KOVALT__;
    const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.kovalt;
    if (channel) {
      for (const token of ['', 'guess', undefined, null, 5, {}, []])
        channel.postMessage(JSON.stringify({ token, kind: 'invoke', id: 1, cmd: 'evil', args: {} }));
      channel.postMessage(JSON.stringify({ kind: 'invoke', id: 2, cmd: 'evil', args: {} }));
      for (const odd of [null, 7, 'not json', '[1]', '['.repeat(100000) + ']'.repeat(100000)])
        channel.postMessage(typeof odd === 'string' ? odd : JSON.stringify(odd));
    }
    setTimeout(() => { fetch('/seen?bridge=' + seen + '&channel=' + !!channel); }, 300);
  </script>)";
  ForeignSite site({{"/frame.html", foreign}, {"/top.html", foreign}, {"/seen", "ok"}});
  std::atomic<int> evil_calls{0};
  std::vector<CommandSpec> table{
      {"evil", RunMode::inline_call,
       [&](CommandArgs&, platform::AppHandle&) -> CommandResult {
         ++evil_calls;
         return nlohmann::json(nullptr);
       }},
      {"done", RunMode::inline_call,
       [&](CommandArgs&, platform::AppHandle& app) -> CommandResult {
         app.request_exit(0);
         return nlohmann::json(nullptr);
       }},
  };
  // Our page holds the foreign page in a frame; once the frame has reported, it sends the window to
  // the foreign site itself, whose report ends the test through the watchdog below.
  const std::string own = "<!doctype html><iframe src='" + site.origin() + R"(/frame.html'></iframe><script>
      setTimeout(() => { location.href = ')" + site.origin() + R"(/top.html'; }, 1500);
    </script>)";
  std::thread ender;
  std::atomic<bool> stop{false};
  const int code = [&] {
    test::TempDir storage;
    platform::TaskRuntime runtime(1, 1);
    platform::ShellSettings settings;
    settings.assets = [&](std::string_view path) -> std::optional<std::string> {
      if (path == "/index.html") return own;
      return std::nullopt;
    };
    settings.on_invoke = [&](platform::InvokeMessage& message) { return dispatch(table, runtime, message); };
    settings.storage_dir = storage.path();
    std::string error;
    auto shell = platform::WebShell::create(std::move(settings), error);
    if (!shell) return -1;
    platform::WindowEntry entry;
    entry.label = "main";
    entry.page = "index.html";
    entry.width = 640;
    entry.height = 360;
    if (!shell->create_window(entry, "", std::nullopt, error)) return -1;
    ender = std::thread([&] {
      for (int i = 0; i < 600 && !stop; ++i) {
        int reports = 0;
        for (const auto& r : site.requests()) reports += r.starts_with("/seen") ? 1 : 0;
        if (reports >= 2) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      shell->request_exit(0);
    });
    const int result = shell->run();
    stop = true;
    ender.join();
    return result;
  }();
  EXPECT_EQ(code, 0);
  EXPECT_EQ(evil_calls, 0);
  std::vector<std::string> reports;
  for (const auto& r : site.requests())
    if (r.starts_with("/seen")) reports.push_back(r);
  ASSERT_EQ(reports.size(), 2u) << "the frame and the top-level foreign page should both have reported";
  for (const auto& r : reports) EXPECT_NE(r.find("bridge=undefined"), std::string::npos) << r;
}

}  // namespace
}  // namespace kovalt
