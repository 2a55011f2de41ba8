// Copying a Steam account id to the clipboard.
#pragma once

#include "host/command_result.h"
#include "platform/web_shell.h"

#include <string>

namespace kovalt {

// Only 1 to 20 ASCII digits are copied. Null, or the error text.
CommandResult copy_text(platform::AppHandle& app, const std::string& text);

}  // namespace kovalt
