/*
 * Plays the scenario's steps one at a time. The first page load starts step 0 through later. Each
 * step then acts on the page or window and ends when its awaited script or load arrives, when its
 * pause passes, or when its time limit runs out. finish_step records the end, clears what was
 * awaited, bumps the generation and schedules the next step, so any timer left from an earlier
 * step finds a newer generation and does nothing.
 */
#include "page_player.h"

#include "browser.h"
#include "browser_thread.h"
#include "record.h"
#include "scenario.h"

#include <windows.h>

#include <regex>

namespace kovalt::webview2_stand_in {

namespace {

// Time limit for a step that awaits something but sets no timeout_ms.
constexpr unsigned kDefaultTimeoutMs = 10000;

struct Player {
  bool started = false;
  std::size_t index = 0;
  std::string name;
  unsigned long long generation = 0;  // tells a step's time limit from a later step's
  std::optional<std::regex> awaited_script;
  bool awaits_load = false;
  // Tick count at the step's start, giving the ms in its end record.
  ULONGLONG began = 0;
};
Player player;

void play(std::size_t index);

void finish_step(const char* how) {
  record({{"step", player.name}, {"end", how}, {"ms", GetTickCount64() - player.began}});
  player.awaited_script.reset();
  player.awaits_load = false;
  const std::size_t next = player.index + 1;
  // Bumping before scheduling turns every pending timer of the ended step stale, and the next step
  // starts through later rather than inside this call.
  ++player.generation;
  later([next] { play(next); });
}

void record_window(HWND window) {
  RECT frame{};
  GetWindowRect(window, &frame);
  record({{"window", {{"iconic", IsIconic(window) != FALSE}, {"visible", IsWindowVisible(window) != FALSE},
                      {"rect", {frame.left, frame.top, frame.right, frame.bottom}}}},
          {"step", player.name}});
}

// What the step does in the page or to the window.
void act(const nlohmann::json& step, View& view) {
  const HWND window = view.parent();
  if (step.contains("post")) {
    const auto& post = step["post"];
    // A non-string post is sent as its JSON text, so {"a":1} arrives as the string {"a":1}.
    const std::string text = post.is_string() ? post.get<std::string>() : post.dump();
    view.post_page_message(text, step.value("source", ""), step.value("as_json", false), step.value("frame", false));
  }
  const std::string action = step.value("do", "");
  if (action == "minimize") ShowWindow(window, SW_MINIMIZE);
  if (action == "restore") ShowWindow(window, SW_RESTORE);
  if (action == "move") {
    RECT frame{};
    GetWindowRect(window, &frame);
    // Shifts the window 40 px right and 30 px down, keeping its size and z-order.
    SetWindowPos(window, nullptr, frame.left + 40, frame.top + 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  }
  // The player lets go of the mouse button that started a drag of the window.
  if (action == "release_mouse") PostMessageW(window, WM_LBUTTONUP, 0, 0);
  if (action == "reload") view.reload_by_page();
  if (action == "renderer_exit") view.renderer_exits();
  if (action == "hang") view.hang();
  if (action == "browser_exit") view.browser_fails();
  if (action == "close") PostMessageW(window, WM_CLOSE, 0, 0);
  // Alt+F4 and the taskbar's Close ask the window through its system menu.
  if (action == "system_close") PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
  if (!action.empty() && IsWindow(window)) record_window(window);
}

void play(std::size_t index) {
  const auto& steps = scenario().steps;
  View* view = current_view();
  // Past the last step, or with no view left, the run ends, and the cleared name makes
  // current_step report none.
  if (index >= steps.size() || !view) {
    player.name = "";
    record({{"scenario", "played"}, {"steps", index}});
    return;
  }
  const auto& step = steps[index];
  player.index = index;
  player.name = step.value("name", "step " + std::to_string(index));
  player.began = GetTickCount64();
  const unsigned long long generation = player.generation;
  record({{"step", player.name}, {"begin", index}});
  if (step.contains("await_script")) player.awaited_script.emplace(step["await_script"].get<std::string>());
  player.awaits_load = step.value("await_load", false);
  act(step, *view);
  if (generation != player.generation) return;  // the awaited load came within the action
  // A step awaiting nothing ends after pause_ms, which is 0 by default.
  if (!player.awaited_script && !player.awaits_load) {
    const unsigned pause = step.value("pause_ms", 0u);
    later(pause, [generation] {
      if (generation == player.generation) finish_step("done");
    });
    return;
  }
  // A waiting step gets timeout_ms, or 10000 ms if unset; a script or load that comes first ends
  // the step, and this timer then sees a newer generation.
  later(step.value("timeout_ms", kDefaultTimeoutMs), [generation] {
    if (generation == player.generation) finish_step("timed out");
  });
}

}  // namespace

void page_loaded(int load) {
  // The first load only starts the run and never ends a step.
  if (!player.started) {
    player.started = true;
    later([] { play(0); });
    return;
  }
  if (player.awaits_load) {
    record({{"step", player.name}, {"loaded", load}});
    finish_step("done");
  }
}

void script_ran(const std::string& script) {
  // regex_search matches anywhere in the script, so the pattern need not cover the whole text.
  if (player.awaited_script && std::regex_search(script, *player.awaited_script)) finish_step("done");
}

std::string current_step() { return player.name; }

}  // namespace kovalt::webview2_stand_in
