// The web view inside the launcher's window: WebView2's environment and controller over the window, the
// view's settings, the page files answered from the embedded table, and what becomes of the view when
// its processes fail. WebView2 calls back on the window thread and allows no nested message loop inside
// those calls: the host only takes note there and hands everything else to the window thread's queue.
#pragma once

#include "platform/web_shell.h"
#include "platform/windows/com_ptr.h"
#include "platform/windows/renderer_recovery.h"
#include "platform/windows/webview2_loader.h"

#include <windows.h>

#include <WebView2.h>

#include <functional>
#include <string>

namespace kovalt::platform::windows {

struct WebViewSetup {
  HWND window = nullptr;
  std::wstring storage_dir;
  std::wstring browser_args;
  std::string page;         // path of the first page among the embedded files
  std::string page_script;  // runs in each of our documents before its own scripts
  Rgba background;
  bool drag_drop = true;
  bool dev_tools = false;
};

class WebViewHostEvents {
 public:
  virtual ~WebViewHostEvents() = default;
  // Called inside WebView2's handlers, so they only take note and hand work on: a message posted by the
  // top frame (source: the address of its document), and the start of a new document.
  virtual void page_message(const std::string& source, std::string text) = 0;
  virtual void page_loading() = 0;
  // From the window thread's queue: the view cannot be made or cannot go on; the message tells the player.
  virtual void view_failed(const std::string& message) = 0;
};

class WebViewHost {
 public:
  // post: hands work to the window thread's queue, to run later.
  using Post = std::function<bool(std::function<void()>)>;

  WebViewHost(WebViewHostEvents& events, Post post, AssetLookup assets)
      : events_(events), post_(std::move(post)), assets_(std::move(assets)) {}

  // Starts making the view over the window; the view arrives later through the window thread's loop.
  // False with the player's message when it cannot start.
  bool start(const WebView2Loader& loader, WebViewSetup setup, std::string& error);
  void fit(const RECT& bounds);
  // A minimised window's view stops drawing.
  void set_visible(bool visible);
  // Tooltips and input-method windows follow the window after it moved.
  void parent_moved();
  // Gives the keyboard to the page.
  void focus();
  // Runs the script now, when the view shows our own page.
  void run_script(const std::string& script);
  // Closes the view. True when its browser process is still to exit: `exited` then runs from the window
  // thread's queue once it has, with what the page stored written.
  bool close(std::function<void()> exited);
  // Lets go of what the runtime handed out, once nothing is waited for any more.
  void release();

 private:
  HRESULT environment_ready(HRESULT result, ICoreWebView2Environment* environment);
  HRESULT attach(HRESULT result, ICoreWebView2Controller* controller);
  void apply_settings();
  bool subscribe();
  HRESULT serve_page_file(ICoreWebView2WebResourceRequestedEventArgs* args);
  HRESULT message_received(ICoreWebView2WebMessageReceivedEventArgs* args);
  HRESULT navigation_completed(ICoreWebView2NavigationCompletedEventArgs* args);
  HRESULT process_failed(ICoreWebView2ProcessFailedEventArgs* args);
  // Carries out what the recovery decided for a failed renderer, from the window thread's queue.
  void recover(RendererRecovery::Step step, const char* given_up);
  // Reports a failure from a handler: the player is told from the window thread's queue, once.
  HRESULT fail(const std::string& message);
  bool showing_own_page();

  WebViewHostEvents& events_;
  Post post_;
  AssetLookup assets_;
  WebViewSetup setup_;
  ComPtr<ICoreWebView2Environment> environment_;
  ComPtr<ICoreWebView2Controller> controller_;
  ComPtr<ICoreWebView2> view_;
  struct Subscriptions {
    EventRegistrationToken resources{}, messages{}, loading{}, navigations{}, failures{}, browser_exit{};
    bool view = false, browser = false;
  } subscriptions_;
  RendererRecovery recovery_;
  bool closed_ = false;
  bool failed_ = false;
  bool browser_gone_ = false;
};

}  // namespace kovalt::platform::windows
