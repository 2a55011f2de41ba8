// The system clipboard.
#pragma once

#include "platform/result.h"
#include "platform/web_shell.h"

#include <string>

namespace kovalt::platform {

// Puts the text on the clipboard (on the window thread) and hands it to the system's clipboard keeper so
// that it outlives the launcher.
Result<void> copy_to_clipboard(AppHandle& app, const std::string& text);

}  // namespace kovalt::platform
