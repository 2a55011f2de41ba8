// Reading a small file whole.
#pragma once

#include "platform/result.h"

#include <filesystem>
#include <string>

namespace kovalt::platform {

// The file's bytes; a failure when it is missing or cannot be read (a folder, say).
Result<std::string> read_whole_file(const std::filesystem::path& file);

}  // namespace kovalt::platform
