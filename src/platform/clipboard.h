// The system clipboard.
#pragma once

#include "platform/web_shell.h"

#include <optional>
#include <string>

namespace kovalt::platform {

// Puts the text on the clipboard (on the window thread) and hands it to the system's clipboard keeper so
// that it outlives the launcher. Nothing on success, else the error text.
std::optional<std::string> copy_to_clipboard(AppHandle& app, const std::string& text);

}  // namespace kovalt::platform
