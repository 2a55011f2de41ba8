// The entries of one folder, as the system lists them.
#pragma once

#include "platform/result.h"

#include <filesystem>
#include <string>
#include <vector>

namespace kovalt::platform {

struct DirectoryEntry {
  std::string name;
  bool is_folder = false;  // a real folder: a link to a folder is not one
};

// In listing order, without "." and ".."; names in UTF-8. An entry whose kind cannot be read is left out.
Result<std::vector<DirectoryEntry>> list_directory(const std::filesystem::path& folder);

}  // namespace kovalt::platform
