// The build check's progress as the page sees it: one status line per mod, a status text, the fraction of
// the current phase and the download speed, sent as the event "sync" at most every 120 ms unless forced.
#pragma once

#include "platform/web_shell.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace kovalt {

struct ModStatus {
  std::string dir;
  std::string s;  // "wait", "check", "load", "ok" or "miss"
  double p = 0;   // fraction done, 0 to 1
};

struct SyncProgress {
  using Clock = std::chrono::steady_clock;

  SyncProgress(platform::AppHandle& app, std::vector<ModStatus> mods, std::string text);

  std::vector<ModStatus> mods;
  std::string text;
  Clock::time_point last_emit;
  Clock::time_point speed_since;
  platform::AppHandle& app;
  std::uint64_t done = 0;
  std::uint64_t total = 0;
  double speed = 0;  // MiB/s
  std::uint64_t speed_bytes = 0;
};

nlohmann::json mod_statuses_to_json(const std::vector<ModStatus>& mods);

// Sends the event "sync" with this payload; delivery is the shell's affair.
void emit_sync_event(platform::AppHandle& app, const nlohmann::json& payload);

// Sends the progress form of the event, unless not forced and the last one went out under 120 ms ago.
void emit_sync_progress(SyncProgress& progress, bool force);

// Accounts downloaded bytes for the speed, which is measured over samples of more than half a second.
void count_download_speed(SyncProgress& progress, std::uint64_t bytes);

// The mod's dir without its leading "@" characters, as the status texts name it.
std::string mod_display_name(const std::string& dir);

}  // namespace kovalt
