// The entries of one folder, as the system lists them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kovalt::platform {

struct DirectoryEntry {
  std::string name;
  bool is_folder = false;  // a real folder: a link to a folder is not one
};

// In listing order, without "." and ".."; nothing when the folder cannot be listed. An entry whose kind
// cannot be read is left out.
std::optional<std::vector<DirectoryEntry>> list_directory(const std::filesystem::path& folder);

}  // namespace kovalt::platform
