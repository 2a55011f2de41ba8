// Reading a small file whole.
#pragma once

#include "platform/result.h"

#include <filesystem>
#include <string>

namespace kovalt::platform {

// The file's bytes; a failure when it is missing, cannot be read or is no regular file (a folder, a pipe).
Result<std::string> read_whole_file(const std::filesystem::path& file);

}  // namespace kovalt::platform
