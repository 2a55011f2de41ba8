// A new folder under the system's temporary folder that only the current user can enter.
#pragma once

#include "platform/result.h"

#include <chrono>
#include <filesystem>
#include <string>

namespace kovalt::platform {

// The folder, named from `prefix` and a random part.
Result<std::filesystem::path> make_private_temp_dir(const std::string& prefix);

// Removes the current user's folders that `make_private_temp_dir` made with `prefix` earlier and that
// nothing has changed for `unused_for` or longer, with all they hold. A younger folder may still be in use
// by a program that the launcher handed it to; one whose time lies ahead of the clock stays too. What
// cannot go yet (a program in it still runs) stays for a later call.
void remove_private_temp_dirs(const std::string& prefix, std::chrono::seconds unused_for);

}  // namespace kovalt::platform
