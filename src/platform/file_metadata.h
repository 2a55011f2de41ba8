// What the file system says about one path, links followed: kind, length, last-write time and identity.
#pragma once

#include "platform/file_identity.h"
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
  FileIdentity identity;
};

// Nothing when the path does not exist or cannot be examined.
std::optional<FileMetadata> file_metadata(const std::filesystem::path& path);

// Paths below a folder held open, so that many of them are examined and opened without walking the folder's
// own path each time. Below it nothing is followed: a path with a link (a symbolic link, or on Windows a
// junction or another reparse point that names something else) on its way or at its end is not there, so
// that nothing below the folder is taken from somewhere else. The folders below it stay open once looked at
// (up to a few hundred), so that each further path in them costs one look-up.
class OpenFolder {
 public:
  // The folder is the caller's and must outlive this object; nothing is below a folder that is missing.
  explicit OpenFolder(const FolderHandle* folder);

  // What is at a path relative to the folder, its parts joined with "/" (on Windows "\" too).
  std::optional<FileMetadata> file_metadata(std::string_view relative);
  // The file at the path, opened for reading as FolderHandle::open_file opens it.
  Result<FileStream> open_file(std::string_view relative);

 private:
  // The open folder that holds the path's last part, whose name goes to `name`; why not when a folder on the
  // way is missing, no folder or a link.
  Result<const FolderHandle*> folder_holding(std::string_view relative, std::string_view& name);
  // The open folder at the relative path; why not as above.
  Result<const FolderHandle*> folder_at(std::string_view relative);

  const FolderHandle* folder_;
  std::unordered_map<std::string, Result<FolderHandle>> below_;  // by relative path
};

}  // namespace kovalt::platform
