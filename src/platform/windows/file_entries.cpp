/*
 * Removes and creates file system entries by path, each path first turned into its long form.
 * Removal treats a link apart, so that only the link goes. A missing entry counts as already
 * removed. Folder creation accepts a folder that is already there and makes missing parents from
 * the top down.
 */
#include "platform/file_entries.h"

#include "platform/os_error.h"
#include "platform/windows/long_path.h"

#include <windows.h>

namespace kovalt::platform {

namespace {

Failure failure(DWORD code) { return Failure{os_error_text(static_cast<int>(code))}; }

bool is_missing(DWORD code) { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; }

// A link is opened as itself and removed through that handle, so that what it leads to is never touched. A
// system that opens the target all the same (wine does, for a Linux link) gets the link refused, not removed.
Result<void> remove_link(const std::wstring& name) {
  const HANDLE link =
      CreateFileW(name.c_str(), DELETE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (link == INVALID_HANDLE_VALUE) return failure(GetLastError());
  FILE_ATTRIBUTE_TAG_INFO opened{};
  // This stays the error when the opened entry is no reparse point, that is, when the system
  // followed the link.
  DWORD error = ERROR_CANT_RESOLVE_FILENAME;
  if (GetFileInformationByHandleEx(link, FileAttributeTagInfo, &opened, sizeof opened) &&
      (opened.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    FILE_DISPOSITION_INFO disposition{TRUE};
    error = SetFileInformationByHandle(link, FileDispositionInfo, &disposition, sizeof disposition) ? ERROR_SUCCESS
                                                                                                    : GetLastError();
  }
  CloseHandle(link);  // a link marked for deletion goes now
  if (error != ERROR_SUCCESS) return failure(error);
  return {};
}

}  // namespace

bool is_link(const std::filesystem::path& path) {
  const auto name = long_path(path);
  if (!name) return false;
  // The attributes of the entry itself: a link is not followed here.
  const DWORD attributes = GetFileAttributesW(name->c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

Result<void> remove_entry(const std::filesystem::path& path) {
  const auto long_name = long_path(path);
  if (!long_name) return Failure{long_name.error()};
  const std::wstring& name = *long_name;
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    // Nothing being there is what removal wants, so a missing entry is success.
    if (is_missing(error)) return {};
    return failure(error);
  }
  // This is checked before the folder flag, because a link to a folder carries both flags and must
  // go through remove_link.
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return remove_link(name);
  const bool removed =
      attributes & FILE_ATTRIBUTE_DIRECTORY ? RemoveDirectoryW(name.c_str()) : DeleteFileW(name.c_str());
  if (removed) return {};
  const DWORD error = GetLastError();
  if (is_missing(error)) return {};
  return failure(error);
}

Result<void> create_folder(const std::filesystem::path& path) {
  const auto long_name = long_path(path);
  if (!long_name) return Failure{long_name.error()};
  const std::wstring& name = *long_name;
  if (CreateDirectoryW(name.c_str(), nullptr)) return {};
  const DWORD error = GetLastError();
  // Only an existing folder turns ERROR_ALREADY_EXISTS into success; a file of that name keeps the
  // error.
  if (error == ERROR_ALREADY_EXISTS) {
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return {};
  }
  return failure(error);
}

Result<void> create_folders(const std::filesystem::path& path) {
  const auto full = full_path(path);
  auto made = create_folder(full);
  const auto parent = full.parent_path();
  // Creation is tried first, and only a failure goes up the tree, stopping at a root (its own
  // parent) or an empty parent. For example, with C:\a missing, making C:\a\b fails, C:\a is made,
  // then C:\a\b is tried again.
  if (made || parent == full || parent.empty()) return made;
  if (auto above = create_folders(parent); !above) return above;
  return create_folder(full);
}

}  // namespace kovalt::platform
