/*
 * Makes and drives the launcher's top-level window. create registers the window class, sizes the
 * window from a logical size at the primary monitor's scale, centres it if asked and sets up the
 * frameless look. The static procedure ties each native window to its ShellWindow through the
 * user-data slot and hands messages to handle_message. handle_message reports size, move,
 * activation and close to the event receiver. create comes first; after destroy clears the handle,
 * client_bounds, minimize and begin_drag do nothing.
 */
#include "platform/windows/shell_window.h"

#include "platform/windows/module_function.h"
#include "platform/windows/wide_text.h"

#include <dwmapi.h>

#include <cmath>
#include <utility>

namespace kovalt::platform::windows {

namespace {

constexpr WORD kIconResource = 32512;
constexpr const wchar_t* kWindowClass = L"KovaltOrskaWindow";

// Loads the program's icon at the size the system asks for under the given metrics, or at 32
// pixels when a metric reads zero.
HICON load_icon(int width_metric, int height_metric) {
  const int width = GetSystemMetrics(width_metric), height = GetSystemMetrics(height_metric);
  return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kIconResource), IMAGE_ICON,
                                       width > 0 ? width : 32, height > 0 ? height : 32, LR_DEFAULTCOLOR));
}

// The shadow is drawn by the desktop window manager around windows with a caption; an undecorated
// window keeps one and gives its whole area to the client.
bool frameless(const WindowEntry& entry) { return !entry.decorations && entry.shadow; }

DWORD window_style(const WindowEntry& entry) {
  DWORD style = WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX;  // the taskbar button minimises and restores
  // A frameless window still takes WS_CAPTION so that the window manager draws its shadow;
  // handle_message then gives the caption's area to the client.
  if (entry.decorations)
    style |= WS_CAPTION;
  else
    style |= frameless(entry) ? WS_POPUP | WS_CAPTION : WS_POPUP;
  if (entry.resizable) style |= WS_THICKFRAME;
  if (entry.maximizable) style |= WS_MAXIMIZEBOX;
  return style;
}

}  // namespace

HMONITOR primary_hmonitor() { return MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY); }

double monitor_scale(HMONITOR monitor) {
  using GetDpi = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
  // GetDpiForMonitor is looked up by name, since shcore.dll may lack it. Its horizontal DPI over
  // 96 is the scale, so 144 gives 1.5.
  if (const auto get_dpi = module_function<GetDpi>(LoadLibraryW(L"shcore.dll"), "GetDpiForMonitor")) {
    UINT x = 0, y = 0;
    if (SUCCEEDED(get_dpi(monitor, 0 /* effective */, &x, &y)) && x > 0) return x / 96.0;
  }
  // Otherwise the screen's DPI is used, and 1.0 when even that reads zero.
  HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi / 96.0 : 1.0;
}

bool ShellWindow::create(const WindowEntry& entry, LogicalSize size) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = &ShellWindow::procedure;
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
  // A logical 800 by 600 at scale 1.5 asks for a client area of 1200 by 900 pixels.
  RECT frame{0, 0, static_cast<LONG>(std::lround(size.width * scale)),
             static_cast<LONG>(std::lround(size.height * scale))};
  const DWORD style = window_style(entry);
  frameless_ = frameless(entry);
  // A decorated window grows by its frame so that the client area keeps the scaled size. A
  // frameless one has no frame outside its client area.
  if (!frameless_) AdjustWindowRectEx(&frame, style, FALSE, 0);
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  int x = CW_USEDEFAULT, y = CW_USEDEFAULT;
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (entry.center && GetMonitorInfoW(monitor, &info)) {
    // With a work area 1920 wide starting at 0 and a window 1200 wide, x is (1920 - 1200) / 2 =
    // 360.
    x = info.rcWork.left + ((info.rcWork.right - info.rcWork.left) - width) / 2;
    y = info.rcWork.top + ((info.rcWork.bottom - info.rcWork.top) - height) / 2;
  }
  // `this` goes in as the creation parameter, so that procedure can bind the handle while the
  // window is being created.
  window_ = CreateWindowExW(0, kWindowClass, to_wide(entry.title).c_str(), style, x, y, width, height, nullptr, nullptr,
                            instance, this);
  if (!window_) return false;
  if (frameless_) {
    // One pixel of the frame inside the client area is what the window manager needs to draw the shadow;
    // the page covers it.
    const MARGINS margins{0, 0, 1, 0};
    DwmExtendFrameIntoClientArea(window_, &margins);
    // SWP_FRAMECHANGED makes the system send WM_NCCALCSIZE again, so the frameless client area
    // takes effect at once.
    SetWindowPos(window_, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return true;
}

RECT ShellWindow::client_bounds() const {
  RECT bounds{};
  // Before create, or after destroy, the bounds are all zero.
  if (window_) GetClientRect(window_, &bounds);
  return bounds;
}

void ShellWindow::show() {
  ShowWindow(window_, SW_SHOW);
  UpdateWindow(window_);
}

void ShellWindow::minimize() {
  if (window_) ShowWindow(window_, SW_MINIMIZE);
}

void ShellWindow::begin_drag() {
  POINT cursor;
  if (!window_ || !GetCursorPos(&cursor)) return;
  // Releasing the capture and posting a caption press lets the system run its own move loop, as if
  // the title bar had been pressed.
  ReleaseCapture();
  PostMessageW(window_, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(cursor.x, cursor.y));
}

void ShellWindow::destroy() {
  // exchange clears window_ before DestroyWindow sends its messages, so procedure finds a
  // mismatched handle and passes them to DefWindowProcW.
  if (window_) DestroyWindow(std::exchange(window_, nullptr));
}

LRESULT CALLBACK ShellWindow::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    // The object pointer given to CreateWindowExW arrives with WM_NCCREATE. Messages before it
    // find no user data and go to DefWindowProcW.
    auto* self = static_cast<ShellWindow*>(reinterpret_cast<const CREATESTRUCTW*>(lparam)->lpCreateParams);
    self->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<ShellWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self || self->window_ != window) return DefWindowProcW(window, message, wparam, lparam);
  return self->handle_message(message, wparam, lparam);
}

LRESULT ShellWindow::handle_message(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_NCCALCSIZE:
      // Returning 0 with wparam set keeps the proposed rectangle, which is the whole window, as
      // the client area.
      if (frameless_ && wparam) return 0;  // the client area is the whole window
      break;
    // The flag tells the receiver whether the window went to the taskbar rather than to a new
    // size.
    case WM_SIZE: events_.window_resized(wparam == SIZE_MINIMIZED); return 0;
    case WM_MOVE: events_.window_moved(); return 0;
    case WM_ACTIVATE: {
      // DefWindowProcW still does its activation work; the receiver hears of the activation only
      // afterwards.
      const LRESULT result = DefWindowProcW(window_, message, wparam, lparam);
      if (LOWORD(wparam) != WA_INACTIVE && !HIWORD(wparam)) events_.window_activated();  // not while minimised
      return result;
    }
    case WM_DPICHANGED: {
      // Moved to a monitor of another scale: keep the logical size.
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      // The rectangle in lparam is applied as is, so a window moved from scale 1.0 to 2.0 doubles
      // its pixel size.
      SetWindowPos(window_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    // Closing is left to the receiver: returning 0 keeps DefWindowProcW from destroying the
    // window.
    case WM_CLOSE: events_.window_closing(); return 0;
  }
  return DefWindowProcW(window_, message, wparam, lparam);
}

}  // namespace kovalt::platform::windows
