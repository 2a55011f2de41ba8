// Opening a link with the system's default handler for its scheme (browser, Steam for steam:// ...).
#pragma once

#include "platform/web_shell.h"

#include <optional>
#include <string>

namespace kovalt::platform {

// Hands the link over on the window thread and does not wait for the opened program. Nothing on
// success, else the error text.
std::optional<std::string> open_url(AppHandle& app, const std::string& url);

}  // namespace kovalt::platform
