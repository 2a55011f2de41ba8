// The start button: checks the game folder, Steam and the build's mods, then starts the game connected
// to the server.
#pragma once

#include "host/command_result.h"

#include <string>

namespace kovalt {

// The command line used (also kept in last_launch.txt), or the player's message for the first failed check.
CommandResult launch(const std::string& dir, const std::string& name);

}  // namespace kovalt
