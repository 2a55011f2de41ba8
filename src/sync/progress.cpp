/*
 * Turns a SyncProgress into the "sync" event payload and paces it. emit_sync_progress holds back
 * unforced sends until 120 ms after last_emit. count_download_speed adds bytes to speed_bytes and,
 * once more than half a second has passed since speed_since, converts them to MiB/s and starts a
 * new sample. The constructor sets last_emit a second back.
 */
#include "sync/progress.h"

#include <algorithm>
#include <cmath>

namespace kovalt {

namespace {

constexpr auto kEmitInterval = std::chrono::milliseconds(120);

// NaN and infinities go out as JSON null instead of a number.
nlohmann::json finite_or_null(double value) { return std::isfinite(value) ? nlohmann::json(value) : nlohmann::json(); }

}  // namespace

SyncProgress::SyncProgress(platform::AppHandle& app_handle, std::vector<ModStatus> mod_list, std::string status_text)
    : mods(std::move(mod_list)), text(std::move(status_text)), app(app_handle) {
  const auto now = Clock::now();
  // The first unforced event may go at once.
  last_emit = now - std::chrono::seconds(1);
  speed_since = now;
}

nlohmann::json mod_statuses_to_json(const std::vector<ModStatus>& mods) {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& mod : mods) list.push_back({{"dir", mod.dir}, {"p", finite_or_null(mod.p)}, {"s", mod.s}});
  return list;
}

void emit_sync_event(platform::AppHandle& app, const nlohmann::json& payload) { app.emit("sync", payload); }

void emit_sync_progress(SyncProgress& progress, bool force) {
  if (!force) {
    const auto now = SyncProgress::Clock::now();
    // The order check comes first, so the subtraction after it is never negative.
    if (now < progress.last_emit || now - progress.last_emit < kEmitInterval) return;
  }
  progress.last_emit = SyncProgress::Clock::now();
  // A total of 0 gives 0 instead of dividing by zero; done 300 of total 200 is capped at 1.0.
  const double fraction =
      progress.total == 0 ? 0.0
                          : std::min(1.0, static_cast<double>(progress.done) / static_cast<double>(progress.total));
  emit_sync_event(progress.app, {{"mods", mod_statuses_to_json(progress.mods)},
                                 {"progress", finite_or_null(fraction)},
                                 {"speed", finite_or_null(progress.speed)},
                                 {"text", progress.text}});
}

void count_download_speed(SyncProgress& progress, std::uint64_t bytes) {
  progress.speed_bytes += bytes;
  const auto now = SyncProgress::Clock::now();
  const double seconds = std::chrono::duration<double>(now - progress.speed_since).count();
  if (seconds > 0.5) {
    // Example: 3145728 bytes over 1.5 s give 2 MiB/s.
    progress.speed = static_cast<double>(progress.speed_bytes) / seconds / 1048576.0;
    progress.speed_bytes = 0;
    progress.speed_since = now;
  }
}

std::string mod_display_name(const std::string& dir) {
  const auto first = dir.find_first_not_of('@');
  // An empty dir, or one of only '@' characters, gives an empty name.
  return first == std::string::npos ? std::string() : dir.substr(first);
}

}  // namespace kovalt
