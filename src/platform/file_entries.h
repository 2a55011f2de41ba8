// Entries of the file system handled at their own place: a link (a symbolic link, or on Windows a junction
// or any other reparse point) is seen and removed as itself, never as what it leads to.
#pragma once

#include "platform/result.h"

#include <filesystem>

namespace kovalt::platform {

// Whether the path itself is a link; false when nothing is there or it cannot be examined.
bool is_link(const std::filesystem::path& path);

// Removes the file, link or empty folder at the path; a link goes, what it leads to stays. Nothing there
// is success.
Result<void> remove_entry(const std::filesystem::path& path);

// Removes the entry at the path and, when it is a real folder, everything in it first; a link goes as above.
Result<void> remove_tree(const std::filesystem::path& path);

// Makes the folder; a folder already there is success. Its parent must exist.
Result<void> create_folder(const std::filesystem::path& path);

// Makes the folder and every missing folder above it.
Result<void> create_folders(const std::filesystem::path& path);

}  // namespace kovalt::platform
