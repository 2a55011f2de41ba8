// Existence tests as the host uses them: links are followed, and a path that cannot be examined counts
// as absent.
#pragma once

#include <filesystem>

namespace kovalt {

inline bool is_file(const std::filesystem::path& path) {
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  return !error && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

inline bool is_folder(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

}  // namespace kovalt
