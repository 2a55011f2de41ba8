/*
 * Returns the logged-in Steam account at once if there is one. Otherwise it starts the client when
 * its process is not running, tells the page it is waiting, and polls every half second.
 */
#include "sync/steam_login.h"

#include "host/steam.h"
#include "host/stop_flag.h"
#include "sync/progress.h"
#include "sync/sync_messages.h"

#include <chrono>
#include <thread>

namespace kovalt {

namespace {

constexpr int kWaitPasses = 240;
constexpr auto kWaitPass = std::chrono::milliseconds(500);

// The logged-in account; an ActiveUser of 0 is what Steam keeps while nobody is logged in.
std::optional<std::uint32_t> logged_in_account() {
  const auto id = steam_active_user();
  if (id && *id != 0) return id;
  return std::nullopt;
}

}  // namespace

std::variant<std::uint32_t, ErrorText> wait_for_steam_login(platform::AppHandle& app) {
  if (const auto id = logged_in_account()) return *id;
  if (!is_process_running(kSteamExe)) start_steam_client();
  emit_sync_event(app, {{"text", sync_messages::waiting_for_steam}});
  for (int pass = 0;; ++pass) {
    // 240 passes of 500 ms limit the wait to two minutes; the stop flag is checked before each
    // sleep.
    if (pass == kWaitPasses || stop_requested.load()) return ErrorText{std::string(sync_messages::no_steam_login)};
    std::this_thread::sleep_for(kWaitPass);
    if (const auto id = logged_in_account()) return *id;
  }
}

}  // namespace kovalt
