// The system's folder-selection dialog.
#pragma once

#include "platform/web_shell.h"

#include <filesystem>
#include <optional>
#include <string>

namespace kovalt::platform {

// Shows the dialog on the window thread and blocks the calling thread (which must not be the window
// thread) until the player chooses; nothing when cancelled or when the choice is no local folder.
std::optional<std::filesystem::path> choose_folder(AppHandle& app, const std::string& title);

}  // namespace kovalt::platform
