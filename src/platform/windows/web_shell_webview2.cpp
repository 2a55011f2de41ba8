// The web-view shell on Windows: the launcher's window (shell_window) holding a WebView2 view
// (web_view_host), and the page's bridge between them. Pages come from the embedded files under
// http://kovalt.localhost/, the custom-scheme origin in its plain-http form. Work handed over from other
// threads, and whatever WebView2's handlers start, runs from the window thread's own queue: a
// message-only window, whose messages are taken also while a dialog or a window move runs its own loop.
#include "platform/web_shell.h"

#include "platform/browser_options.h"
#include "platform/failure_report.h"
#include "platform/page_bridge.h"
#include "platform/page_origin.h"
#include "platform/window_thread.h"
#include "platform/windows/shell_window.h"
#include "platform/windows/web_view_host.h"
#include "platform/windows/wide_text.h"

#include <windows.h>

#include <cstdio>
#include <thread>
#include <variant>

namespace kovalt::platform {

namespace {

using windows::to_wide;

constexpr UINT kRunOnWindowThread = WM_APP + 1;
constexpr UINT_PTR kBrowserExitTimer = 1;
// How long the end waits for the browser to write what the page stored and exit.
constexpr UINT kBrowserExitWaitMs = 5000;
constexpr int kStartupFailed = 101;
constexpr const wchar_t* kQueueClass = L"KovaltOrskaDispatch";

std::string hresult_text(HRESULT result) {
  char text[32];
  std::snprintf(text, sizeof text, "HRESULT 0x%08lX", static_cast<unsigned long>(result));
  return text;
}

class WebView2Shell final : public WebShell, windows::ShellWindowEvents, windows::WebViewHostEvents {
 public:
  explicit WebView2Shell(ShellSettings settings)
      : settings_(std::move(settings)),
        window_thread_(std::this_thread::get_id(), to_queue()),
        bridge_(settings_.on_invoke, kWebView2PageOrigin,
                PageView{to_queue(), [this](const std::string& script) { host_.run_script(script); },
                         [this] { window_.begin_drag(); }}),
        window_(*this),
        host_(*this, to_queue(), settings_.assets) {}

  ~WebView2Shell() override {
    if (queue_) DestroyWindow(queue_);
  }

  bool start(std::string& error) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW queue_class{};
    queue_class.cbSize = sizeof queue_class;
    queue_class.lpfnWndProc = &WebView2Shell::queue_procedure;
    queue_class.hInstance = instance;
    queue_class.lpszClassName = kQueueClass;
    RegisterClassExW(&queue_class);
    queue_ = CreateWindowExW(0, kQueueClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, this);
    if (queue_) return true;
    error = "cannot create the message window";
    return false;
  }

  std::optional<PrimaryMonitor> primary_monitor() override {
    const HMONITOR monitor = windows::primary_hmonitor();
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!monitor || !GetMonitorInfoW(monitor, &info)) return std::nullopt;
    return PrimaryMonitor{static_cast<std::uint32_t>(info.rcMonitor.right - info.rcMonitor.left),
                          static_cast<std::uint32_t>(info.rcMonitor.bottom - info.rcMonitor.top),
                          windows::monitor_scale(monitor)};
  }

  bool create_window(const WindowEntry& entry, const std::string& browser_args, std::optional<LogicalSize> size,
                     std::string& error) override {
    if (window_.handle()) {
      error = "the window already exists";
      return false;
    }
    const auto loader = windows::load_webview2_loader();
    if (const auto* missing = std::get_if<windows::WebView2LoaderMissing>(&loader)) {
      error = missing->message;
      remedy_ = missing->remedy;
      return false;
    }
    label_ = entry.label;
    if (!window_.create(entry, size.value_or(LogicalSize{entry.width, entry.height}))) {
      error = "Не удалось открыть окно лаунчера: CreateWindowExW failed";
      return false;
    }
    windows::WebViewSetup setup;
    setup.window = window_.handle();
    setup.storage_dir = settings_.storage_dir.wstring();
    setup.browser_args = to_wide(browser_args);
    setup.page = entry.page;
    setup.page_script = bridge_.page_script();
    setup.background = entry.background;
    setup.drag_drop = entry.drag_drop;
    setup.dev_tools = browser_options_of(browser_args).debugging_port.has_value();
    if (!host_.start(std::get<windows::WebView2Loader>(loader), std::move(setup), error)) {
      window_.destroy();
      return false;
    }
    window_.show();
    return true;
  }

  std::optional<FailureRemedy> window_failure_remedy() const override { return remedy_; }

  int run() override {
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    return exit_code_;
  }

  void minimize_main_window() override {
    post([this] { window_.minimize(); });
  }

  bool request_exit(int code) override {
    return post([this, code] { end_loop(code); });
  }

  void emit(const std::string& event, const nlohmann::json& payload) override { bridge_.emit(event, payload); }

  void run_on_window_thread(std::function<void()> fn) override { window_thread_.run(std::move(fn)); }

 private:
  // The window.
  // A minimised view stops drawing; keys reach the page again when the player comes back to the window.
  void window_resized(bool minimized) override {
    host_.set_visible(!minimized);
    if (!minimized) host_.fit(window_.client_bounds());
    if (minimized_ && !minimized) window_activated();
    minimized_ = minimized;
  }
  void window_moved() override { host_.parent_moved(); }
  void window_activated() override {
    post([this] { host_.focus(); });
  }
  void window_closing() override { end_loop(0); }

  // The web view. Only the top frame of our own page in the main window reaches the bridge.
  void page_message(const std::string& source, std::string text) override {
    if (label_ == settings_.main_window_label && is_own_page(source, kWebView2PageOrigin))
      bridge_.take_message(std::move(text), *this);
  }
  void page_loading() override { bridge_.page_loaded(); }
  void view_failed(const std::string& message) override {
    report_failure(message);
    end_loop(kStartupFailed);
  }

  WindowThread::Post to_queue() {
    return [this](std::function<void()> fn) { return post(std::move(fn)); };
  }

  // Runs fn later from the window thread's loop; may be called from any thread.
  bool post(std::function<void()> fn) {
    auto* owned = new std::function<void()>(std::move(fn));
    if (queue_ && PostMessageW(queue_, kRunOnWindowThread, 0, reinterpret_cast<LPARAM>(owned))) return true;
    delete owned;
    return false;
  }

  // The view closes first; the loop ends once its browser has exited, or after a while.
  void end_loop(int code) {
    if (ended_) return;
    ended_ = true;
    exit_code_ = code;
    const bool waiting = host_.close([this] { quit(); });
    window_.destroy();
    if (!waiting || !SetTimer(queue_, kBrowserExitTimer, kBrowserExitWaitMs, nullptr)) quit();
  }

  void quit() {
    if (quit_) return;
    quit_ = true;
    KillTimer(queue_, kBrowserExitTimer);
    host_.release();
    PostQuitMessage(exit_code_);
  }

  static LRESULT CALLBACK queue_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<WebView2Shell*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == kRunOnWindowThread) {
      std::unique_ptr<std::function<void()>> fn(reinterpret_cast<std::function<void()>*>(lparam));
      (*fn)();
      return 0;
    }
    if (message == WM_TIMER && wparam == kBrowserExitTimer && self) {
      self->quit();
      return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
  }

  ShellSettings settings_;
  WindowThread window_thread_;
  PageBridge bridge_;
  windows::ShellWindow window_;
  windows::WebViewHost host_;
  HWND queue_ = nullptr;
  std::string label_;
  std::optional<FailureRemedy> remedy_;
  bool minimized_ = false;
  bool ended_ = false;
  bool quit_ = false;
  int exit_code_ = 0;
};

}  // namespace

std::unique_ptr<WebShell> WebShell::create(ShellSettings settings, std::string& error) {
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (FAILED(com)) {
    error = "cannot start COM: " + hresult_text(com);
    return nullptr;
  }
  auto shell = std::make_unique<WebView2Shell>(std::move(settings));
  if (!shell->start(error)) return nullptr;
  return shell;
}

}  // namespace kovalt::platform
