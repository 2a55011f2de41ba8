// Paths in the form the wide file functions of Windows take at any length.
#pragma once

#include <filesystem>
#include <string>

namespace kovalt::platform {

// The path with "\" separators; an absolute one gets the "\\?\" prefix that lifts the 260-character limit.
std::wstring long_path(const std::filesystem::path& path);

}  // namespace kovalt::platform
