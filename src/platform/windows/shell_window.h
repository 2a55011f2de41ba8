// The launcher's top-level window: made at the primary monitor's scale and centred in its work area; an
// undecorated one has no frame of the system's but keeps its shadow. It tells its owner when it is
// resized or minimised, moved, activated or asked to close.
#pragma once

#include "platform/web_shell.h"

#include <windows.h>

namespace kovalt::platform::windows {

class ShellWindowEvents {
 public:
  virtual ~ShellWindowEvents() = default;
  virtual void window_resized(bool minimized) = 0;
  virtual void window_moved() = 0;
  virtual void window_activated() = 0;
  virtual void window_closing() = 0;
};

class ShellWindow {
 public:
  explicit ShellWindow(ShellWindowEvents& events) : events_(events) {}
  ~ShellWindow() { destroy(); }
  ShellWindow(const ShellWindow&) = delete;
  ShellWindow& operator=(const ShellWindow&) = delete;

  // size: the inner size in logical pixels.
  bool create(const WindowEntry& entry, LogicalSize size);
  HWND handle() const { return window_; }
  RECT client_bounds() const;
  void show();
  void minimize();
  // Moves the window with the pointer, as a press on a title bar would; the move runs from the window's
  // own queue.
  void begin_drag();
  void destroy();

 private:
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT handle_message(UINT message, WPARAM wparam, LPARAM lparam);

  ShellWindowEvents& events_;
  HWND window_ = nullptr;
  bool frameless_ = false;  // the client area covers the whole window
};

// The monitor that holds the screen point (0, 0), else the primary one.
HMONITOR primary_hmonitor();
double monitor_scale(HMONITOR monitor);

}  // namespace kovalt::platform::windows
