// What the file system says about one path, links followed: kind, length and last-write time.
#pragma once

#include "platform/folder_handle.h"
#include "platform/result.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kovalt::platform {

struct FileMetadata {
  bool is_file = false;  // a regular file
  bool is_directory = false;
  std::uint64_t size = 0;
  std::int64_t modified_unix_secs = 0;  // whole seconds since 1970-01-01 UTC, rounded down (negative before)
};

// Nothing when the path does not exist or cannot be examined.
std::optional<FileMetadata> file_metadata(const std::filesystem::path& path);

// A folder held open, so that many paths below it are examined and opened without walking the folder's own
// path each time. Below it nothing is followed: a path with a link (a symbolic link, or on Windows a junction
// or another reparse point that names something else) on its way or at its end is not there, so that nothing
// below the folder is taken from somewhere else. The folders below it stay open once looked at (up to a few
// hundred), so that each further path in them costs one look-up. A folder that cannot be opened has nothing
// below it.
class OpenFolder {
 public:
  explicit OpenFolder(const std::filesystem::path& folder);

  // What is at a path relative to the folder, its parts joined with "/" (on Windows "\" too).
  std::optional<FileMetadata> file_metadata(std::string_view relative);

 private:
  friend class FileStream;

  // The open folder that holds the path's last part, whose name goes to `name`; why not when a folder on the
  // way is missing, no folder or a link.
  const Result<FolderHandle>& folder_holding(std::string_view relative, std::string_view& name);
  // The open folder at the relative path; why not as above.
  const Result<FolderHandle>& folder_at(std::string_view relative);

  Result<FolderHandle> folder_;
  std::unordered_map<std::string, Result<FolderHandle>> below_;  // by relative path
};

}  // namespace kovalt::platform
