// Starting another program, detached: it is neither waited for nor watched.
#pragma once

#include "platform/result.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kovalt::platform {

// Starts the program with each argument handed over as one argument, never through a shell. The working
// folder is the launcher's own when none is given.
Result<void> start_detached(const std::filesystem::path& program, const std::vector<std::string>& args,
                            const std::optional<std::filesystem::path>& working_dir);

}  // namespace kovalt::platform
