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

}  // namespace

std::variant<std::uint32_t, ErrorText> wait_for_steam_login(platform::AppHandle& app) {
  if (const auto id = steam_active_user()) return *id;
  if (!is_process_running(kSteamExe)) start_steam_client();
  emit_sync_event(app, {{"text", sync_messages::waiting_for_steam}});
  for (int pass = 0;; ++pass) {
    if (pass == kWaitPasses || stop_requested.load()) return ErrorText{std::string(sync_messages::no_steam_login)};
    std::this_thread::sleep_for(kWaitPass);
    if (const auto id = steam_active_user()) return *id;
  }
}

}  // namespace kovalt
