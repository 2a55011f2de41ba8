/*
 * Title-bar and stop commands; each answers JSON null, and the stop commands raise the shared stop
 * flag first.
 */
#include "host/window_commands.h"

#include "host/stop_flag.h"

#include <cstdio>
#include <cstdlib>

namespace kovalt {

CommandResult win_min(platform::AppHandle& app) {
  app.minimize_main_window();
  return nlohmann::json(nullptr);
}

CommandResult win_close(platform::AppHandle& app) {
  stop_requested.exchange(true);
  if (!app.request_exit(0)) {
    std::fflush(nullptr);
    // The exit was refused: output is flushed, then the process ends at once without running
    // destructors.
    std::_Exit(0);
  }
  return nlohmann::json(nullptr);
}

CommandResult sync_stop() {
  stop_requested.exchange(true);
  return nlohmann::json(nullptr);
}

}  // namespace kovalt
