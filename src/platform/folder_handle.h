// A folder held open by the system's handle, and what lies in it reached through that handle one name at a
// time, never by a full path resolved again and never through a link. Another account that can write the
// folder may swap a folder below it for a link between two calls; a listing, an open or a removal made
// relative to the open folder still reaches only what is in the folder that was opened.
#pragma once

#include "platform/file_identity.h"
#include "platform/native_handle.h"
#include "platform/result.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kovalt::platform {

struct FileMetadata;
class FileStream;

struct DirectoryEntry {
  std::string name;        // UTF-8
  bool is_folder = false;  // a real folder: a link to a folder is not one
  // The entry's number on its volume as the listing gave it (0 where the system does not say): an entry
  // opened later must be this one, not what a link put there meanwhile leads to.
  std::uint64_t index = 0;
};

class FolderHandle {
 public:
  // The folder at the path, as the caller names it (links on the way are the caller's).
  static Result<FolderHandle> open(const std::filesystem::path& folder);

  FolderHandle(FolderHandle&& other) noexcept;
  FolderHandle& operator=(FolderHandle&& other) noexcept;
  ~FolderHandle();

  // In listing order, without "." and ".."; an entry whose kind cannot be read is left out.
  Result<std::vector<DirectoryEntry>> entries() const;

  // The real folder of that name in this one; a link is refused, whatever it leads to.
  Result<FolderHandle> open_folder(std::string_view name) const;
  // The listed folder itself; refused when something else has taken its name since.
  Result<FolderHandle> open_folder(const DirectoryEntry& entry) const;

  // Removes the listed entry: a file or a link as itself, or, for a folder, the empty folder. Nothing there
  // is success; a real folder where a file or link was listed is refused.
  Result<void> remove(const DirectoryEntry& entry) const;

  // The identity of the entry of that name itself (a link is not followed).
  std::optional<FileIdentity> identity(std::string_view name) const;

  // What is at the name: nothing for a link. On Windows a file whose content a filter serves (compressed,
  // deduplicated, kept in the cloud) is no link: it is described as the file it is.
  std::optional<FileMetadata> metadata(std::string_view name) const;
  // The file of that name, opened to be read from start to end; a link is refused, whatever it leads to.
  Result<FileStream> open_file(std::string_view name) const;

 private:
  explicit FolderHandle(NativeHandle handle) : handle_(handle) {}

  NativeHandle handle_ = kNoHandle;
};

}  // namespace kovalt::platform
