// Existence tests as the host uses them: links are followed, and a path that cannot be examined counts
// as absent.
#pragma once

#include "platform/file_metadata.h"

#include <filesystem>

namespace kovalt {

inline bool is_file(const std::filesystem::path& path) {
  const auto meta = platform::file_metadata(path);
  return meta && !meta->is_directory;
}

inline bool is_folder(const std::filesystem::path& path) {
  const auto meta = platform::file_metadata(path);
  return meta && meta->is_directory;
}

}  // namespace kovalt
