// The title-bar and stop commands of the page.
#pragma once

#include "host/command_result.h"
#include "platform/web_shell.h"

namespace kovalt {

CommandResult win_min(platform::AppHandle& app);
// Stops a running build check and ends the launcher with exit code 0.
CommandResult win_close(platform::AppHandle& app);
// Asks a running build check to stop at its next chance.
CommandResult sync_stop();

}  // namespace kovalt
