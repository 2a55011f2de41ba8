// The server facts the page shows: a summary of the configuration, the effective mod list, the version.
#pragma once

#include "host/command_result.h"

namespace kovalt {

// The summary object (links only as whether they exist); never an error.
CommandResult get_config();

}  // namespace kovalt
