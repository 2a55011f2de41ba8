// Moving a file over another in one step, so that a reader sees either the old or the new file whole.
#pragma once

#include "platform/result.h"

#include <filesystem>

namespace kovalt::platform {

// Moves `from` to `to` in the same folder tree, replacing a file at `to`; the system's error text on failure.
Result<void> replace_file(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace kovalt::platform
