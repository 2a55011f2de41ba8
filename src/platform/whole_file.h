// Reading a small file whole.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kovalt::platform {

// The file's bytes; nothing when it is missing or cannot be read (a folder, say).
std::optional<std::string> read_whole_file(const std::filesystem::path& file);

}  // namespace kovalt::platform
