// The desktop web-view shell: one native window showing the page from the embedded files, a bridge that
// carries the page's named commands to the host and replies and events back, and the window operations.
#pragma once

#include "platform/failure_report.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kovalt::platform {

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
};

// How the one window looks and where its page comes from.
struct WindowEntry {
  std::string label;
  std::string page;  // path of the page among the embedded files, without the leading "/"
  std::string title;
  double width = 800;
  double height = 600;
  bool create = true;
  bool center = false;
  bool resizable = true;
  bool maximizable = true;
  bool decorations = true;
  bool shadow = true;  // the system's shadow, also around an undecorated window
  bool drag_drop = true;
  Rgba background;
  std::optional<std::string> additional_browser_args;
};

struct LogicalSize {
  double width = 0;
  double height = 0;
};

// Replies to one page call, exactly once; may be used from any thread. Object keys reach the page in
// the order the value holds them.
class Reply {
 public:
  virtual ~Reply() = default;
  virtual void resolve(const nlohmann::ordered_json& value) = 0;
  virtual void reject(const std::string& error) = 0;
};

// The application as commands see it. Every member may be called from any thread.
class AppHandle {
 public:
  virtual ~AppHandle() = default;
  virtual void minimize_main_window() = 0;
  // Ends the event loop and with it the process with this exit code; false when the request could not be
  // handed to the loop.
  virtual bool request_exit(int code) = 0;
  // Sends a named event to every page of the application.
  virtual void emit(const std::string& event, const nlohmann::json& payload) = 0;
  // Runs the function on the window thread (dialogs and the clipboard live there): at once when called
  // there, else later from the window's message loop.
  virtual void run_on_window_thread(std::function<void()> fn) = 0;
};

struct InvokeMessage {
  std::string name;
  nlohmann::json args;
  std::shared_ptr<Reply> reply;
  AppHandle* app = nullptr;
};

// Answers a page request for an embedded file: its bytes, or nothing.
using AssetLookup = std::function<std::optional<std::string>(std::string_view path)>;
// Takes every command message; false when the name is not a command (the shell then rejects the call).
using InvokeHandler = std::function<bool(InvokeMessage&)>;

struct PrimaryMonitor {
  std::uint32_t width = 0;   // physical pixels
  std::uint32_t height = 0;
  double scale = 1.0;
};

struct ShellSettings {
  AssetLookup assets;
  InvokeHandler on_invoke;
  std::string main_window_label = "main";  // the only window whose local pages may use the bridge
  std::filesystem::path storage_dir;       // the web view's storage; kept between runs
  std::optional<std::string> window_icon_png;
};

class WebShell : public AppHandle {
 public:
  // Fails with a message when the window system cannot be reached.
  static std::unique_ptr<WebShell> create(ShellSettings settings, std::string& error);

  virtual std::optional<PrimaryMonitor> primary_monitor() = 0;
  // Makes the window of the entry; browser_args are the web view's start arguments; size, when given,
  // replaces the entry's inner size. Returns false with a message when it cannot.
  virtual bool create_window(const WindowEntry& entry, const std::string& browser_args,
                             std::optional<LogicalSize> size, std::string& error) = 0;
  // What the player can do about the last failure of create_window, where a web page helps.
  virtual std::optional<FailureRemedy> window_failure_remedy() const { return std::nullopt; }
  // Runs the event loop; returns the exit code that ended it.
  virtual int run() = 0;
};

}  // namespace kovalt::platform
