// Opening the server's site, its chat invitation or a Workshop item's page in the system's handler.
#pragma once

#include "host/command_result.h"
#include "platform/web_shell.h"

#include <string>

namespace kovalt {

// `what` is "site", "discord" or "ws:" followed by a Workshop item id. Null, or the error text.
CommandResult open_link(platform::AppHandle& app, const std::string& what);

}  // namespace kovalt
