// The web-view shell on Windows: a Win32 window holding a WebView2 view. Pages come from the embedded
// files under http://kovalt.localhost/ (the custom-scheme origin in its plain-http form), answered from
// the view's resource requests; the page's calls arrive as web messages and are answered, like events,
// by running a line of script in the page on the window's thread. WebView2 allows no nested message loop
// inside its handlers, so they only hand work to the window's own queue and return.
#include "platform/web_shell.h"

#include "platform/page_bridge.h"
#include "platform/page_origin.h"
#include "platform/window_thread.h"
#include "platform/windows/browser_environment_options.h"
#include "platform/windows/com_callback.h"
#include "platform/windows/module_function.h"
#include "platform/windows/wide_text.h"

#include <windows.h>
#include <shlwapi.h>
#include <WebView2.h>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <thread>

namespace kovalt::platform {

namespace {

using windows::ComCallback;
using windows::ComPtr;
using windows::module_function;
using windows::to_utf8;
using windows::to_wide;

constexpr UINT kRunOnWindowThread = WM_APP + 1;
constexpr int kStartupFailed = 101;
constexpr WORD kIconResource = 32512;
constexpr const wchar_t* kWindowClass = L"KovaltOrskaWindow";
constexpr const wchar_t* kDispatchClass = L"KovaltOrskaDispatch";

constexpr const char* kRuntimeMissing =
    "Для работы лаунчера нужна среда Microsoft Edge WebView2, а на этом компьютере её нет. Установите "
    "WebView2 Runtime с сайта Microsoft и запустите лаунчер снова.";
constexpr const char* kWindowFailed = "Не удалось открыть окно лаунчера: ";

using EnvironmentCompleted = ComCallback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                                         IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT,
                                         ICoreWebView2Environment*>;
using ControllerCompleted = ComCallback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                                        IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT,
                                        ICoreWebView2Controller*>;
using WebMessageReceived = ComCallback<ICoreWebView2WebMessageReceivedEventHandler,
                                       IID_ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2*,
                                       ICoreWebView2WebMessageReceivedEventArgs*>;
using WebResourceRequested = ComCallback<ICoreWebView2WebResourceRequestedEventHandler,
                                         IID_ICoreWebView2WebResourceRequestedEventHandler, ICoreWebView2*,
                                         ICoreWebView2WebResourceRequestedEventArgs*>;

using CreateEnvironmentFunction = HRESULT(STDAPICALLTYPE*)(PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
                                                           ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);
using RuntimeVersionFunction = HRESULT(STDAPICALLTYPE*)(PCWSTR, LPWSTR*);

std::string hresult_text(HRESULT result) {
  char text[32];
  std::snprintf(text, sizeof text, "HRESULT 0x%08lX", static_cast<unsigned long>(result));
  return text;
}

// Text that COM hands out is the caller's to free.
std::wstring take_com_text(LPWSTR text) {
  std::wstring copy = text ? text : L"";
  CoTaskMemFree(text);
  return copy;
}

// A player who started the launcher from the Start menu has no stream to read a message from: show it.
void tell_player(const std::string& message) {
  const HANDLE error_stream = GetStdHandle(STD_ERROR_HANDLE);
  if (error_stream && error_stream != INVALID_HANDLE_VALUE) return;
  MessageBoxW(nullptr, to_wide(message).c_str(), L"KOVALT ORSKA", MB_OK | MB_ICONERROR);
}

// The loader that finds the WebView2 runtime on the machine ships beside the executable.
struct WebView2Loader {
  CreateEnvironmentFunction create_environment = nullptr;
  RuntimeVersionFunction runtime_version = nullptr;
};

std::optional<WebView2Loader> load_webview2_loader() {
  HMODULE module = LoadLibraryW(L"WebView2Loader.dll");
  if (!module) return std::nullopt;
  WebView2Loader loader;
  loader.create_environment =
      module_function<CreateEnvironmentFunction>(module, "CreateCoreWebView2EnvironmentWithOptions");
  loader.runtime_version = module_function<RuntimeVersionFunction>(module, "GetAvailableCoreWebView2BrowserVersionString");
  if (!loader.create_environment || !loader.runtime_version) return std::nullopt;
  return loader;
}

bool runtime_installed(const WebView2Loader& loader) {
  LPWSTR version = nullptr;
  const HRESULT result = loader.runtime_version(nullptr, &version);
  return SUCCEEDED(result) && !take_com_text(version).empty();
}

// Sizes follow the monitor's scale: the process works in physical pixels.
void become_dpi_aware() {
  using SetContext = BOOL(WINAPI*)(HANDLE);
  const auto set_context = module_function<SetContext>(GetModuleHandleW(L"user32.dll"), "SetProcessDpiAwarenessContext");
  if (set_context && set_context(reinterpret_cast<HANDLE>(-4))) return;  // per monitor, version 2
  SetProcessDPIAware();
}

double monitor_scale(HMONITOR monitor) {
  using GetDpi = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
  if (const auto get_dpi = module_function<GetDpi>(LoadLibraryW(L"shcore.dll"), "GetDpiForMonitor")) {
    UINT x = 0, y = 0;
    if (SUCCEEDED(get_dpi(monitor, 0 /* effective */, &x, &y)) && x > 0) return x / 96.0;
  }
  HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi / 96.0 : 1.0;
}

// The monitor that holds the screen point (0, 0), else the primary one.
HMONITOR primary_hmonitor() { return MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY); }

HICON load_icon(int width_metric, int height_metric) {
  const int width = GetSystemMetrics(width_metric), height = GetSystemMetrics(height_metric);
  return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kIconResource), IMAGE_ICON,
                                       width > 0 ? width : 32, height > 0 ? height : 32, LR_DEFAULTCOLOR));
}

DWORD window_style(const WindowEntry& entry) {
  DWORD style = WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX;  // the taskbar button minimises and restores
  if (entry.decorations) style |= WS_CAPTION;
  else style |= WS_POPUP;
  if (entry.resizable) style |= WS_THICKFRAME;
  if (entry.maximizable) style |= WS_MAXIMIZEBOX;
  return style;
}

class WebView2Shell final : public WebShell {
 public:
  explicit WebView2Shell(ShellSettings settings)
      : settings_(std::move(settings)),
        window_thread_(std::this_thread::get_id(), [this](std::function<void()> fn) { return post(std::move(fn)); }),
        bridge_(settings_.on_invoke, kWebView2PageOrigin,
                PageView{[this](std::function<void()> fn) { return post(std::move(fn)); },
                         [this](const std::string& script) { run_in_page(script); }, [this] { begin_drag(); }}) {}

  ~WebView2Shell() override {
    if (dispatch_window_) DestroyWindow(dispatch_window_);
  }

  bool start(std::string& error) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW dispatch{};
    dispatch.cbSize = sizeof dispatch;
    dispatch.lpfnWndProc = &WebView2Shell::dispatch_procedure;
    dispatch.hInstance = instance;
    dispatch.lpszClassName = kDispatchClass;
    RegisterClassExW(&dispatch);
    // Calls from other threads arrive through this window, also while a dialog or a drag runs its own loop.
    dispatch_window_ = CreateWindowExW(0, kDispatchClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, this);
    if (!dispatch_window_) {
      error = "cannot create the message window";
      return false;
    }
    return true;
  }

  std::optional<PrimaryMonitor> primary_monitor() override {
    const HMONITOR monitor = primary_hmonitor();
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!monitor || !GetMonitorInfoW(monitor, &info)) return std::nullopt;
    return PrimaryMonitor{static_cast<std::uint32_t>(info.rcMonitor.right - info.rcMonitor.left),
                          static_cast<std::uint32_t>(info.rcMonitor.bottom - info.rcMonitor.top),
                          monitor_scale(monitor)};
  }

  bool create_window(const WindowEntry& entry, const std::string& browser_args, std::optional<LogicalSize> size,
                     std::string& error) override {
    if (window_) {
      error = "the window already exists";
      return false;
    }
    const auto loader = load_webview2_loader();
    if (!loader || !runtime_installed(*loader)) return fail_startup(kRuntimeMissing, error);
    label_ = entry.label;
    page_ = entry.page;
    drag_drop_ = entry.drag_drop;
    background_ = entry.background;

    if (!make_window(entry, size.value_or(LogicalSize{entry.width, entry.height})))
      return fail_startup(std::string(kWindowFailed) + "CreateWindowExW failed", error);

    const std::wstring storage = settings_.storage_dir.wstring();
    const auto options = windows::browser_environment_options(to_wide(browser_args));
    const auto completed = EnvironmentCompleted::make([this](HRESULT result, ICoreWebView2Environment* environment) {
      if (FAILED(result) || !environment) return fail_later(hresult_text(result));
      environment_ = ComPtr<ICoreWebView2Environment>::share(environment);
      return environment->CreateCoreWebView2Controller(
          window_, ControllerCompleted::make([this](HRESULT result, ICoreWebView2Controller* controller) {
                     if (FAILED(result) || !controller) return fail_later(hresult_text(result));
                     return attach_view(controller);
                   }).get());
    });
    const HRESULT started =
        loader->create_environment(nullptr, storage.c_str(), options.get(), completed.get());
    if (FAILED(started)) return fail_startup(std::string(kWindowFailed) + hresult_text(started), error);
    ShowWindow(window_, SW_SHOW);
    UpdateWindow(window_);
    return true;
  }

  int run() override {
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    return exit_code_;
  }

  void minimize_main_window() override {
    post([this] {
      if (window_) ShowWindow(window_, SW_MINIMIZE);
    });
  }

  bool request_exit(int code) override {
    return post([this, code] { end_loop(code); });
  }

  void emit(const std::string& event, const nlohmann::json& payload) override { bridge_.emit(event, payload); }

  void run_on_window_thread(std::function<void()> fn) override { window_thread_.run(std::move(fn)); }

 private:
  bool make_window(const WindowEntry& entry, LogicalSize size) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = &WebView2Shell::window_procedure;
    window_class.hInstance = instance;
    window_class.hIcon = load_icon(SM_CXICON, SM_CYICON);
    window_class.hIconSm = load_icon(SM_CXSMICON, SM_CYSMICON);
    window_class.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    window_class.hbrBackground = CreateSolidBrush(RGB(entry.background.r, entry.background.g, entry.background.b));
    window_class.lpszClassName = kWindowClass;
    RegisterClassExW(&window_class);

    // The window opens on the primary monitor, at its scale, centred in its work area.
    const HMONITOR monitor = primary_hmonitor();
    const double scale = monitor_scale(monitor);
    RECT frame{0, 0, static_cast<LONG>(std::lround(size.width * scale)),
               static_cast<LONG>(std::lround(size.height * scale))};
    const DWORD style = window_style(entry);
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    int x = CW_USEDEFAULT, y = CW_USEDEFAULT;
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (entry.center && GetMonitorInfoW(monitor, &info)) {
      x = info.rcWork.left + ((info.rcWork.right - info.rcWork.left) - width) / 2;
      y = info.rcWork.top + ((info.rcWork.bottom - info.rcWork.top) - height) / 2;
    }
    window_ = CreateWindowExW(0, kWindowClass, to_wide(entry.title).c_str(), style, x, y, width, height, nullptr,
                              nullptr, instance, this);
    return window_ != nullptr;
  }

  HRESULT attach_view(ICoreWebView2Controller* controller) {
    if (!window_) return S_OK;  // the window went away while the view was being made
    controller_ = ComPtr<ICoreWebView2Controller>::share(controller);
    controller->get_CoreWebView2(view_.put());
    if (!view_) return fail_later("the web view has no content");

    if (auto coloured = controller_.query<ICoreWebView2Controller2>(IID_ICoreWebView2Controller2)) {
      coloured->put_DefaultBackgroundColor(
          COREWEBVIEW2_COLOR{background_.a, background_.r, background_.g, background_.b});
    }
    if (auto drops = controller_.query<ICoreWebView2Controller4>(IID_ICoreWebView2Controller4))
      drops->put_AllowExternalDrop(drag_drop_ ? TRUE : FALSE);
    ComPtr<ICoreWebView2Settings> settings;
    if (SUCCEEDED(view_->get_Settings(settings.put())) && settings) settings->put_IsZoomControlEnabled(FALSE);
    fit_view();

    view_->AddScriptToExecuteOnDocumentCreated(to_wide(bridge_.page_script()).c_str(), nullptr);
    const std::wstring pages = to_wide(std::string(kWebView2PageOrigin) + "*");
    view_->AddWebResourceRequestedFilter(pages.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    EventRegistrationToken token;
    view_->add_WebResourceRequested(
        WebResourceRequested::make([this](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
          return serve_page_file(args);
        }).get(),
        &token);
    view_->add_WebMessageReceived(
        WebMessageReceived::make([this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
          receive_message(args);
          return S_OK;
        }).get(),
        &token);
    return view_->Navigate(to_wide(std::string(kWebView2PageOrigin) + page_).c_str());
  }

  HRESULT serve_page_file(ICoreWebView2WebResourceRequestedEventArgs* args) {
    ComPtr<ICoreWebView2WebResourceRequest> request;
    LPWSTR uri = nullptr;
    if (FAILED(args->get_Request(request.put())) || !request || FAILED(request->get_Uri(&uri))) return S_OK;
    const auto path = asset_path_of(to_utf8(take_com_text(uri)), kWebView2PageOrigin);
    const auto body = path ? settings_.assets(*path) : std::nullopt;
    ComPtr<IStream> stream;
    if (body) {
      stream = ComPtr<IStream>::adopt(
          SHCreateMemStream(reinterpret_cast<const BYTE*>(body->data()), static_cast<UINT>(body->size())));
    }
    ComPtr<ICoreWebView2WebResourceResponse> response;
    const std::wstring headers = body ? L"Content-Type: " + to_wide(content_type_of(*path)) : L"";
    environment_->CreateWebResourceResponse(stream.get(), body ? 200 : 404, body ? L"OK" : L"Not Found",
                                            headers.c_str(), response.put());
    if (response) args->put_Response(response.get());
    return S_OK;
  }

  // Only the top frame of our own page in the main window reaches the bridge: WebView2 reports frames'
  // messages elsewhere, and the sender's address is checked here.
  void receive_message(ICoreWebView2WebMessageReceivedEventArgs* args) {
    LPWSTR source = nullptr;
    if (FAILED(args->get_Source(&source))) return;
    if (label_ != settings_.main_window_label || !is_own_page(to_utf8(take_com_text(source)), kWebView2PageOrigin))
      return;
    LPWSTR text = nullptr;
    if (FAILED(args->TryGetWebMessageAsString(&text))) return;  // posted as something other than a string
    bridge_.take_message(to_utf8(take_com_text(text)), *this);
  }

  bool showing_own_page() {
    LPWSTR source = nullptr;
    return view_ && SUCCEEDED(view_->get_Source(&source)) &&
           is_own_page(to_utf8(take_com_text(source)), kWebView2PageOrigin);
  }

  // Script runs only in our own page: events and replies never reach a page of another origin.
  void run_in_page(const std::string& script) {
    if (showing_own_page()) view_->ExecuteScript(to_wide(script).c_str(), nullptr);
  }

  // The system's move loop starts from the window's own queue, as a press on a caption would.
  void begin_drag() {
    POINT cursor;
    if (!window_ || !GetCursorPos(&cursor)) return;
    ReleaseCapture();
    PostMessageW(window_, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(cursor.x, cursor.y));
  }

  void fit_view() {
    RECT bounds;
    if (controller_ && GetClientRect(window_, &bounds)) controller_->put_Bounds(bounds);
  }

  // Runs fn later from the window thread's loop; may be called from any thread.
  bool post(std::function<void()> fn) {
    auto* owned = new std::function<void()>(std::move(fn));
    if (PostMessageW(dispatch_window_, kRunOnWindowThread, 0, reinterpret_cast<LPARAM>(owned))) return true;
    delete owned;
    return false;
  }

  // Start-up cannot complete: the player is told why, and the process ends with the start-up failure code.
  bool fail_startup(const std::string& message, std::string& error) {
    tell_player(message);
    error = message;
    return false;
  }

  // Reported from a completion handler: the message box and the end run from the window's own queue.
  HRESULT fail_later(const std::string& detail) {
    post([this, detail] {
      const std::string message = kWindowFailed + detail;
      std::cerr << message << std::endl;
      tell_player(message);
      end_loop(kStartupFailed);
    });
    return S_OK;
  }

  void end_loop(int code) {
    if (ended_) return;
    ended_ = true;
    exit_code_ = code;
    // Closing the view first lets the browser write what the page stored.
    if (controller_) controller_->Close();
    view_.reset();
    controller_.reset();
    if (window_) DestroyWindow(std::exchange(window_, nullptr));
    PostQuitMessage(code);
  }

  static LRESULT CALLBACK dispatch_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == kRunOnWindowThread) {
      std::unique_ptr<std::function<void()>> fn(reinterpret_cast<std::function<void()>*>(lparam));
      (*fn)();
      return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
  }

  static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<WebView2Shell*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self) return DefWindowProcW(window, message, wparam, lparam);
    switch (message) {
      case WM_SIZE:
        self->fit_view();
        return 0;
      case WM_DPICHANGED: {
        // Moved to a monitor of another scale: keep the logical size.
        const auto* suggested = reinterpret_cast<const RECT*>(lparam);
        SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
      }
      case WM_CLOSE:
        self->end_loop(0);
        return 0;
      default:
        return DefWindowProcW(window, message, wparam, lparam);
    }
  }

  ShellSettings settings_;
  WindowThread window_thread_;
  PageBridge bridge_;
  std::string label_;
  std::string page_;
  bool drag_drop_ = true;
  Rgba background_;
  HWND dispatch_window_ = nullptr;
  HWND window_ = nullptr;
  ComPtr<ICoreWebView2Environment> environment_;
  ComPtr<ICoreWebView2Controller> controller_;
  ComPtr<ICoreWebView2> view_;
  bool ended_ = false;
  int exit_code_ = 0;
};

}  // namespace

std::unique_ptr<WebShell> WebShell::create(ShellSettings settings, std::string& error) {
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (FAILED(com)) {
    error = "cannot start COM: " + hresult_text(com);
    return nullptr;
  }
  become_dpi_aware();
  auto shell = std::make_unique<WebView2Shell>(std::move(settings));
  if (!shell->start(error)) return nullptr;
  return shell;
}

}  // namespace kovalt::platform
