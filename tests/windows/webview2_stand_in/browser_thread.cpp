#include "browser_thread.h"

#include "record.h"

#include <windows.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace kovalt::webview2_stand_in {

namespace {

constexpr UINT kRunLater = WM_APP + 0x51;
constexpr UINT kMarker = WM_APP + 0x52;
constexpr UINT kHeartbeat = WM_APP + 0x53;
// At the watchdog's 250 ms tick, a block is reported between 5 and about 5.25 seconds after it
// begins.
constexpr ULONGLONG kBlockedAfterMs = 5000;

DWORD browser_thread = 0;
HWND delivery_window = nullptr;

struct Running {
  unsigned long long marker;
  const char* handler;
  ULONGLONG since;
};
std::mutex running_lock;  // the watchdog reads what the browser thread runs
// Deliveries nest: the back is the innermost handler, which handler_running names, and the front
// is the outermost, which the watchdog times.
std::vector<Running> running;
// Markers start at 1 because the watchdog's reported_handler uses 0 for none reported.
unsigned long long next_marker = 1;

std::atomic<ULONGLONG> heartbeat_answered{0};

std::mutex books_lock;
std::map<std::string, long> live_objects;
std::map<std::string, long> held_handlers;
std::atomic<bool> browser_ended{false};

LRESULT CALLBACK delivery_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kRunLater) {
    // Takes over the function that later allocated and deletes it after the call.
    std::unique_ptr<std::function<void()>> fn(reinterpret_cast<std::function<void()>*>(lparam));
    (*fn)();
    return 0;
  }
  if (message == kHeartbeat) {
    heartbeat_answered = GetTickCount64();
    return 0;
  }
  if (message == kMarker) {
    std::lock_guard lock(running_lock);
    for (const auto& entry : running) {
      // deliver posts the marker just before invoking and erases the entry just after, so
      // dispatching it while the entry exists means a message loop ran inside that handler.
      if (entry.marker == wparam) breach("nested_message_loop", entry.handler);
    }
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

// The thread's loop must keep taking messages: a handler that does not return, or a wait of the launcher's
// on its own window thread, holds it for good.
void watch_thread() {
  unsigned long long reported_handler = 0;
  bool reported_stall = false;
  heartbeat_answered = GetTickCount64();
  for (;;) {
    Sleep(250);
    PostMessageW(delivery_window, kHeartbeat, 0, 0);
    const ULONGLONG now = GetTickCount64();
    std::lock_guard lock(running_lock);
    if (!running.empty()) {
      const Running& first = running.front();
      // Example: a handler delivered at tick 10,000 is reported at the tick near 15,250, and only
      // once, since reported_handler then holds its marker.
      if (first.marker != reported_handler && now - first.since > kBlockedAfterMs) {
        reported_handler = first.marker;
        breach("handler_blocked", first.handler);
      }
    } else if (now - heartbeat_answered > kBlockedAfterMs) {
      if (!reported_stall) breach("window_thread_blocked", "outside WebView2's handlers");
      reported_stall = true;
    } else {
      // Heartbeats are answered again, so a later stall is reported anew.
      reported_stall = false;
    }
  }
}

}  // namespace

void bind_browser_thread() {
  browser_thread = GetCurrentThreadId();
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = &delivery_procedure;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = L"KovaltWebView2StandIn";
  RegisterClassExW(&window_class);
  delivery_window = CreateWindowExW(0, window_class.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    window_class.hInstance, nullptr);
  std::thread(watch_thread).detach();
}

bool on_browser_thread(const char* method) {
  if (GetCurrentThreadId() == browser_thread) return true;
  breach("wrong_thread", method);
  return false;
}

bool on_browser_thread_quietly() { return GetCurrentThreadId() == browser_thread; }

void later(std::function<void()> fn) {
  auto* owned = new std::function<void()>(std::move(fn));
  // If posting fails, nothing will run the function, so it is freed here.
  if (!PostMessageW(delivery_window, kRunLater, 0, reinterpret_cast<LPARAM>(owned))) delete owned;
}

void later(unsigned delay_ms, std::function<void()> fn) {
  // The detached thread only sleeps and posts; fn itself still runs on the browser thread, no
  // sooner than delay_ms later.
  std::thread([delay_ms, fn = std::move(fn)]() mutable {
    Sleep(delay_ms);
    later(std::move(fn));
  }).detach();
}

void deliver(const char* handler, const std::function<void()>& invoke) {
  unsigned long long marker;
  {
    std::lock_guard lock(running_lock);
    marker = next_marker++;
    running.push_back({marker, handler, GetTickCount64()});
  }
  PostMessageW(delivery_window, kMarker, marker, 0);
  invoke();
  std::lock_guard lock(running_lock);
  std::erase_if(running, [marker](const Running& entry) { return entry.marker == marker; });
}

const char* handler_running() {
  std::lock_guard lock(running_lock);
  return running.empty() ? nullptr : running.back().handler;
}

// Dispatches every message of the thread, markers included, so calling it inside a handler is
// recorded as nested_message_loop.
void run_modal_loop(unsigned ms) {
  const ULONGLONG end = GetTickCount64() + ms;
  MSG message;
  while (GetTickCount64() < end) {
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    Sleep(10);
  }
}

void object_made(const char* type) {
  std::lock_guard lock(books_lock);
  ++live_objects[type];
}

void object_freed(const char* type) {
  std::lock_guard lock(books_lock);
  --live_objects[type];
}

void handler_taken(const char* kind) {
  std::lock_guard lock(books_lock);
  ++held_handlers[kind];
}

void handler_let_go(const char* kind) {
  std::lock_guard lock(books_lock);
  --held_handlers[kind];
}

void browser_process_ended() {
  // exchange returns the earlier value, so only the first call records the end.
  if (browser_ended.exchange(true)) return;
  record({{"browser_process", "ended"}});
}

bool browser_process_has_ended() { return browser_ended.load(); }

void record_process_end() {
  // Other threads are gone by now and may have held the lock: the books are read as they stand.
  nlohmann::json objects = nlohmann::json::object(), handlers = nlohmann::json::object();
  // Only counts out of balance are written; entries that came back to zero stay in the maps and
  // are skipped here.
  for (const auto& [type, count] : live_objects)
    if (count != 0) objects[type] = count;
  for (const auto& [kind, count] : held_handlers)
    if (count != 0) handlers[kind] = count;
  record({{"process_end", {{"objects_alive", objects}, {"handlers_held", handlers}, {"browser_ended", browser_ended.load()}}}});
}

}  // namespace kovalt::webview2_stand_in
