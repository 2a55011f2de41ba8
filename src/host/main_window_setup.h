// The pure parts of making the main window: the web view's start arguments and the fit to the monitor.
#pragma once

#include "platform/web_shell.h"

#include <optional>
#include <string>

namespace kovalt {

// The entry's browser arguments, plus the remote-debugging switch when the variable holds only ASCII
// digits (the empty value included). cdp_value is the variable's raw value, or nothing when unset.
std::string browser_args_for(const std::optional<std::string>& entry_args, const std::optional<std::string>& cdp_value);

// The window's logical size on the monitor: shrunk to 94% of it when too large, never enlarged.
// Nothing when the entry's size stays.
std::optional<platform::LogicalSize> fitted_window_size(double width, double height,
                                                        const std::optional<platform::PrimaryMonitor>& monitor);

}  // namespace kovalt
