// The page's settings document, kept in settings.json in the data folder without being looked into.
#pragma once

#include "host/command_result.h"

namespace kovalt {

// The stored document, or null when there is none that reads.
CommandResult load_settings();
// Null, or the error text of the failed write; the previous file then stays.
CommandResult save_settings(const nlohmann::json& value);

}  // namespace kovalt
