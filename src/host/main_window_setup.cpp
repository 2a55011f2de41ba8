/*
 * Two helpers for building the main window: one appends a remote-debugging switch to the browser
 * arguments, the other scales the window down so it fits the primary monitor.
 */
#include "host/main_window_setup.h"

#include <algorithm>
#include <cmath>

namespace kovalt {

std::string browser_args_for(const std::optional<std::string>& entry_args, const std::optional<std::string>& cdp_value) {
  std::string args = entry_args.value_or("");
  // An empty string passes all_of, so a set but empty variable still adds the switch with no port
  // after it.
  if (cdp_value && std::all_of(cdp_value->begin(), cdp_value->end(), [](char c) { return c >= '0' && c <= '9'; }))
    args += " --remote-debugging-port=" + *cdp_value;
  return args;
}

std::optional<platform::LogicalSize> fitted_window_size(double width, double height,
                                                        const std::optional<platform::PrimaryMonitor>& monitor) {
  if (!monitor) return std::nullopt;
  constexpr double kFit = 0.94;
  // Example: a 1920x1080 monitor at scale 1.5 is 1280x720 logical, and 94% of that is
  // 1203.2x676.8; a 1400x900 window gives f = min(0.859, 0.752) = 0.752 and ends up 1052x676.
  const double fw = ((monitor->width / monitor->scale) * kFit) / width;
  const double fh = ((monitor->height / monitor->scale) * kFit) / height;
  double f = std::fmin(fw, fh);  // fmin takes the other operand when one is NaN
  f = std::isnan(f) ? 1.0 : std::fmin(f, 1.0);
  if (!(f < 1.0)) return std::nullopt;
  return platform::LogicalSize{std::floor(width * f), std::floor(height * f)};
}

}  // namespace kovalt
