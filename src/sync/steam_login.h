// The Steam account the build storage is asked for: the logged-in client's, after waiting for a login.
#pragma once

#include "host/command_result.h"
#include "platform/web_shell.h"

#include <cstdint>
#include <variant>

namespace kovalt {

// The account id; when nobody is logged in, Steam is started if it is not running, the page is told, and
// the login is awaited for up to 240 half-second passes. A stop request or no login ends it with an error.
std::variant<std::uint32_t, ErrorText> wait_for_steam_login(platform::AppHandle& app);

}  // namespace kovalt
