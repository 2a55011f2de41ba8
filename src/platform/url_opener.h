// Opening a link with the system's default handler for its scheme (browser, Steam for steam:// ...).
#pragma once

#include "platform/result.h"
#include "platform/web_shell.h"

#include <string>

namespace kovalt::platform {

// Hands the link over on the window thread and does not wait for the opened program.
Result<void> open_url(AppHandle& app, const std::string& url);

}  // namespace kovalt::platform
