// Finding the game folder: testing one, looking it up through the system and Steam's libraries, or
// letting the player choose it.
#pragma once

#include "host/command_result.h"
#include "platform/web_shell.h"

#include <string>

namespace kovalt {

// Whether the folder holds the game's executable (an empty text tests the working folder).
CommandResult game_ok(const std::string& dir);
// The game folder as text, or null when neither the game's install entry nor a Steam library holds it.
CommandResult find_dayz();
// The folder the player chose in the system's dialog, or null. Blocks its (task) thread meanwhile.
CommandResult pick_dir(platform::AppHandle& app);

}  // namespace kovalt
