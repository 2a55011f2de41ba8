// A new folder under the system's temporary folder that only the current user can enter.
#pragma once

#include "platform/result.h"

#include <filesystem>
#include <string>

namespace kovalt::platform {

// The folder, named from `prefix` and a random part.
Result<std::filesystem::path> make_private_temp_dir(const std::string& prefix);

}  // namespace kovalt::platform
