// A new folder under the system's temporary folder that only the current user can enter.
#pragma once

#include "platform/result.h"

#include <filesystem>
#include <string>

namespace kovalt::platform {

// The folder, named from `prefix` and a random part.
Result<std::filesystem::path> make_private_temp_dir(const std::string& prefix);

// Removes the current user's folders that `make_private_temp_dir` made with `prefix` earlier, with all they
// hold. What cannot go yet (a program in it still runs) stays for a later call.
void remove_private_temp_dirs(const std::string& prefix);

}  // namespace kovalt::platform
