// A folder held open by the system's handle, and what lies in it reached through that handle one name at a
// time, never by a full path resolved again and never through a link. Another account that can write the
// folder may swap a folder below it for a link between two calls; a listing, an open, a making, a move or a
// removal made relative to the open folder still reaches only what is in the folder that was opened.
#pragma once

#include "platform/file_identity.h"
#include "platform/file_stream.h"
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

struct DirectoryEntry {
  std::string name;        // UTF-8
  bool is_folder = false;  // a real folder: a link to a folder is not one
  // The entry's number on its volume as the listing gave it (0 where the system does not say): an entry
  // opened later must be this one, not what a link put there meanwhile leads to.
  std::uint64_t index = 0;
};

// What stands at the place of a file that is about to be written.
enum class FilePlace {
  clear,     // nothing, or a regular file
  occupied,  // a folder with content, which nothing here removes
};

class FolderHandle {
 public:
  // The folder at the path, as the caller names it (links on the way and at its end are the caller's). A
  // folder that the user may pass through but not list opens as well: its names can be reached, while its
  // listing fails.
  static Result<FolderHandle> open(const std::filesystem::path& folder);

  FolderHandle(FolderHandle&& other) noexcept;
  FolderHandle& operator=(FolderHandle&& other) noexcept;
  ~FolderHandle();

  // This folder itself: its kind, identity and times.
  std::optional<FileMetadata> metadata() const;

  // In listing order, without "." and ".."; an entry whose kind cannot be read is left out.
  Result<std::vector<DirectoryEntry>> entries() const;

  // The real folder of that name in this one; a link is refused, whatever it leads to. A folder that may be
  // passed through but not listed opens as well (see open).
  Result<FolderHandle> open_folder(std::string_view name) const;
  // The listed folder itself; refused when something else has taken its name since.
  Result<FolderHandle> open_folder(const DirectoryEntry& entry) const;

  // The folder that holds this one, when it is still the folder of that identity: refused when this folder
  // was moved elsewhere meanwhile. Lets a walk of a deep tree go back up without holding every level open.
  Result<FolderHandle> open_parent(const FileIdentity& expected) const;

  // The real folder of that name in this one, made when missing. A link in its place is removed as itself
  // (what it leads to stays) and a folder made instead; anything else there that is no folder fails it.
  Result<FolderHandle> make_folder(std::string_view name) const;

  // The folder of that name in this one, made when missing, for a folder that belongs to the player: a link
  // in its place is followed when the player or the system made it (on Linux a link owned by the user's
  // account or by root; on Windows a reparse point owned by the user, SYSTEM or the Administrators group), so
  // that a player's own link to another disk keeps working. Another account's link there fails it, with
  // `foreign_link` set; it stays where it is.
  Result<FolderHandle> open_own_folder(std::string_view name, bool& foreign_link) const;

  // Removes the listed entry: a file (a read-only one too) or a link as itself, or, for a folder, the empty
  // folder. Nothing there is success; a real folder where a file or link was listed is refused.
  Result<void> remove(const DirectoryEntry& entry) const;

  // Makes the place of that name ready for a regular file: a link, a pipe, a socket, a device or an empty
  // folder there is removed as itself; a regular file or nothing there stays as it is. A folder with content
  // stays too, and the place is `occupied`.
  Result<FilePlace> clear_for_file(std::string_view name) const;

  // The identity of the entry of that name itself (a link is not followed).
  std::optional<FileIdentity> identity(std::string_view name) const;

  // What is at the name: nothing for a link. On Windows a file whose content a filter serves (compressed,
  // deduplicated, kept in the cloud) is no link: it is described as the file it is.
  std::optional<FileMetadata> metadata(std::string_view name) const;

  // The file of that name, opened to be read from start to end. Only a regular file is opened, and the open
  // never waits: a link (whatever it leads to), a pipe, a socket, a device or a folder there is refused.
  Result<FileStream> open_file(std::string_view name) const;
  // The same for writing, in one of the writing modes of FileStream; the stream can then be moved to another
  // name in this folder (FileStream::move_over).
  Result<FileStream> open_file(std::string_view name, FileStream::Mode mode) const;

 private:
  friend class FileStream;
  friend class FileLock;

  explicit FolderHandle(NativeHandle handle) : handle_(handle) {}

  NativeHandle handle_ = kNoHandle;
};

}  // namespace kovalt::platform
