// What the file system says about one path, links followed: kind, length and last-write time.
#pragma once

#include "platform/native_handle.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace kovalt::platform {

struct FileMetadata {
  bool is_file = false;  // a regular file
  bool is_directory = false;
  std::uint64_t size = 0;
  std::int64_t modified_unix_secs = 0;  // whole seconds since 1970-01-01 UTC, rounded down (negative before)
};

// Nothing when the path does not exist or cannot be examined.
std::optional<FileMetadata> file_metadata(const std::filesystem::path& path);

// A folder held open, so that many paths below it are examined without walking the folder's own path
// each time. A folder that cannot be opened has nothing below it.
class OpenFolder {
 public:
  explicit OpenFolder(const std::filesystem::path& folder);
  ~OpenFolder();
  OpenFolder(const OpenFolder&) = delete;
  OpenFolder& operator=(const OpenFolder&) = delete;

  // `file_metadata` of a path relative to the folder.
  std::optional<FileMetadata> file_metadata(const std::string& relative) const;

 private:
  NativeHandle handle_ = kNoHandle;
};

}  // namespace kovalt::platform
