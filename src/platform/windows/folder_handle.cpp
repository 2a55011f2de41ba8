// Names are opened, made and removed below a held folder with NtCreateFile (its handle as RootDirectory,
// FILE_OPEN_REPARSE_POINT) and through their own handles, and listed with NtQueryDirectoryFile, so that no full
// path is resolved again.
#include "platform/folder_handle.h"

#include "platform/file_metadata.h"
#include "platform/file_stream.h"
#include "platform/windows/entry_open.h"
#include "platform/windows/entry_removal.h"
#include "platform/windows/handle_metadata.h"
#include "platform/windows/long_path.h"
#include "platform/windows/stream_open.h"
#include "platform/windows/trusted_owner.h"
#include "platform/windows/wide_text.h"

#include <windows.h>
#include <winternl.h>

#include <algorithm>
#include <utility>
#include <vector>

extern "C" NTSTATUS NTAPI NtQueryDirectoryFile(HANDLE file, HANDLE event, PIO_APC_ROUTINE apc_routine,
                                               PVOID apc_context, PIO_STATUS_BLOCK io, PVOID information, ULONG length,
                                               FILE_INFORMATION_CLASS information_class, BOOLEAN single_entry,
                                               PUNICODE_STRING name, BOOLEAN restart);

namespace kovalt::platform {

using windows::describe;
using windows::EntryKind;
using windows::failure;
using windows::failure_of_status;
using windows::is_single_name;
using windows::not_the_listed_entry;

namespace {

constexpr NTSTATUS kNoMoreFiles = static_cast<NTSTATUS>(0x80000006);  // STATUS_NO_MORE_FILES
constexpr ULONG kListingSize = 64 * 1024;
// Making a folder again when another account keeps putting a link in its place: it gives up after this many
// rounds.
constexpr int kPlaceAttempts = 3;

HANDLE native(NativeHandle handle) { return reinterpret_cast<HANDLE>(handle); }
NativeHandle held(HANDLE handle) { return reinterpret_cast<NativeHandle>(handle); }

// Whether the opened entry is the listed one: the same kind, and the same file where the listing gave its
// number.
bool is_listed(const windows::OpenedEntry& opened, const DirectoryEntry& entry) {
  return opened.is_real_folder() == entry.is_folder && (entry.index == 0 || opened.identity.index == entry.index);
}

DirectoryEntry entry_of(const FILE_ID_FULL_DIR_INFORMATION& found) {
  const std::wstring_view name(found.FileName, found.FileNameLength / sizeof(wchar_t));
  const bool is_folder =
      (found.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(found.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
  return {windows::to_utf8(name), is_folder, static_cast<std::uint64_t>(found.FileId.QuadPart)};
}

// Removes the link of that name as itself; what it leads to stays. False when no link is there that can be
// removed as itself: something else, or a link that the system opens only as what it leads to (wine's).
Result<bool> remove_link(HANDLE folder, std::wstring_view name) {
  HANDLE opened = nullptr;
  if (const NTSTATUS status = windows::open_for_removal(folder, name, 0, opened); !NT_SUCCESS(status)) {
    if (windows::is_missing_status(status)) return true;  // gone meanwhile
    return failure_of_status(status);
  }
  const windows::ScopedHandle link(opened);  // a link marked for deletion goes when it closes
  FILE_ATTRIBUTE_TAG_INFO info{};
  if (!GetFileInformationByHandleEx(opened, FileAttributeTagInfo, &info, sizeof info)) return failure(GetLastError());
  if (!(info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || !IsReparseTagNameSurrogate(info.ReparseTag))
    return false;
  if (const DWORD error = windows::delete_through(opened); error != ERROR_SUCCESS) return failure(error);
  return true;
}

}  // namespace

Result<FolderHandle> FolderHandle::open(const std::filesystem::path& folder) {
  const auto name = long_path(folder);
  if (!name) return Failure{name.error()};
  const auto open_for = [&](ACCESS_MASK access) {
    return CreateFileW(name->c_str(), access, windows::kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                       nullptr);
  };
  HANDLE opened = open_for(windows::kFolderAccess);
  if (opened == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED)
    opened = open_for(windows::kPassOnlyFolderAccess);  // its names can still be reached
  if (opened == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return failure(error == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : error);  // a folder is missing
  }
  FolderHandle handle(held(opened));
  const auto described = describe(opened);
  if (!described || !(described->attributes & FILE_ATTRIBUTE_DIRECTORY)) return failure(ERROR_DIRECTORY);
  return handle;
}

FolderHandle::FolderHandle(FolderHandle&& other) noexcept : handle_(std::exchange(other.handle_, kNoHandle)) {}

FolderHandle& FolderHandle::operator=(FolderHandle&& other) noexcept {
  std::swap(handle_, other.handle_);
  return *this;
}

FolderHandle::~FolderHandle() {
  if (handle_ != kNoHandle) CloseHandle(native(handle_));
}

std::optional<FileMetadata> FolderHandle::metadata() const { return metadata_of(native(handle_)); }

Result<std::vector<DirectoryEntry>> FolderHandle::entries() const {
  std::vector<DirectoryEntry> entries;
  std::vector<ULONGLONG> buffer(kListingSize / sizeof(ULONGLONG));  // aligned as the records need
  for (bool first = true;; first = false) {
    IO_STATUS_BLOCK io{};
    const NTSTATUS status = NtQueryDirectoryFile(native(handle_), nullptr, nullptr, nullptr, &io, buffer.data(),
                                                 kListingSize, FileIdFullDirectoryInformation, FALSE, nullptr, first);
    if (status == kNoMoreFiles) return entries;
    if (!NT_SUCCESS(status)) return failure_of_status(status);
    for (auto* record = reinterpret_cast<const unsigned char*>(buffer.data());;) {
      const auto& found = *reinterpret_cast<const FILE_ID_FULL_DIR_INFORMATION*>(record);
      auto entry = entry_of(found);
      if (entry.name != "." && entry.name != "..") entries.push_back(std::move(entry));
      if (found.NextEntryOffset == 0) break;
      record += found.NextEntryOffset;
    }
  }
}

Result<FolderHandle> FolderHandle::open_folder(std::string_view name) const {
  const std::wstring wide = windows::to_wide(name);
  if (wide.empty() || !is_single_name(wide)) return failure(ERROR_INVALID_NAME);
  HANDLE opened = nullptr;
  if (const NTSTATUS status = windows::open_held_folder(
          native(handle_), wide, {.options = FILE_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT}, opened);
      !NT_SUCCESS(status))
    return failure_of_status(status);
  FolderHandle folder(held(opened));
  switch (windows::kind_of(opened, native(handle_), wide)) {
    case EntryKind::plain: return folder;
    case EntryKind::link: return not_the_listed_entry();
    case EntryKind::served_by_filter: break;
  }
  // A folder whose content a filter serves is opened through the filter.
  const auto served =
      windows::open_content(native(handle_), wide, {windows::kFolderAccess, FILE_OPEN, FILE_DIRECTORY_FILE});
  if (!served) return Failure{served.error()};
  return FolderHandle(held(*served));
}

Result<FolderHandle> FolderHandle::open_folder(const DirectoryEntry& entry) const {
  const std::wstring name = windows::to_wide(entry.name);
  if (name.empty() || !is_single_name(name)) return failure(ERROR_INVALID_NAME);
  if (!entry.is_folder) return not_the_listed_entry();
  HANDLE opened = nullptr;
  if (const NTSTATUS status = windows::open_held_folder(
          native(handle_), name, {.options = FILE_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT}, opened);
      !NT_SUCCESS(status))
    return failure_of_status(status);
  FolderHandle folder(held(opened));
  const auto described = describe(opened);
  if (!described || !is_listed(*described, entry)) return not_the_listed_entry();
  return folder;
}

// The holder is opened by its number on this volume, and kept only while its listing still holds this folder.
Result<FolderHandle> FolderHandle::open_parent(const FileIdentity& expected) const {
  const auto own = describe(native(handle_));
  if (!own || own->identity.volume != expected.volume) return not_the_listed_entry();
  // The number's 8 bytes stand as the name.
  const std::uint64_t index = expected.index;
  const std::wstring_view by_number(reinterpret_cast<const wchar_t*>(&index), sizeof index / sizeof(wchar_t));
  HANDLE opened = nullptr;
  if (const NTSTATUS status = windows::open_held_folder(
          native(handle_), by_number, {.options = FILE_DIRECTORY_FILE | FILE_OPEN_BY_FILE_ID}, opened);
      !NT_SUCCESS(status))
    return failure_of_status(status);
  FolderHandle parent(held(opened));
  const auto described = describe(opened);
  if (!described || described->identity != expected) return not_the_listed_entry();
  const auto listed = parent.entries();
  if (!listed) return Failure{listed.error()};
  if (std::ranges::none_of(
          *listed, [&](const DirectoryEntry& entry) { return entry.is_folder && entry.index == own->identity.index; }))
    return not_the_listed_entry();
  return parent;
}

Result<FolderHandle> FolderHandle::make_folder(std::string_view name) const {
  const std::wstring wide = windows::to_wide(name);
  if (wide.empty() || !is_single_name(wide)) return failure(ERROR_INVALID_NAME);
  for (int attempt = 1;; ++attempt) {
    HANDLE made = nullptr;
    const NTSTATUS status = windows::open_held_folder(
        native(handle_), wide, {.disposition = FILE_OPEN_IF, .options = FILE_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT},
        made);
    if (NT_SUCCESS(status)) {
      FolderHandle folder(held(made));
      const EntryKind kind = windows::kind_of(made, native(handle_), wide);
      if (kind == EntryKind::plain) return folder;
      if (kind == EntryKind::served_by_filter) return open_folder(name);
    } else if (status != windows::kStatusNotADirectory) {
      return failure_of_status(status);
    }
    // A link in its place goes as itself, and a folder is made instead; anything else there fails it.
    const auto removed = remove_link(native(handle_), wide);
    if (!removed) return Failure{removed.error()};
    if (!*removed) return NT_SUCCESS(status) ? not_the_listed_entry() : failure_of_status(status);
    if (attempt == kPlaceAttempts) return not_the_listed_entry();
  }
}

Result<FolderHandle> FolderHandle::open_own_folder(std::string_view name, bool& foreign_link) const {
  foreign_link = false;
  const std::wstring wide = windows::to_wide(name);
  if (wide.empty() || !is_single_name(wide)) return failure(ERROR_INVALID_NAME);
  // The entry itself, made when missing, and held while it is judged and followed: shared for reading only,
  // so that nobody can take it away, put another in its place or change where it leads meanwhile.
  HANDLE place = nullptr;
  if (const NTSTATUS status = windows::open_itself(
          native(handle_), wide,
          {READ_CONTROL | FILE_READ_ATTRIBUTES, FILE_OPEN_IF, FILE_DIRECTORY_FILE, FILE_SHARE_READ}, place);
      !NT_SUCCESS(status))
    return failure_of_status(status);
  const windows::ScopedHandle held_place(place);
  ULONG options = FILE_DIRECTORY_FILE;
  switch (windows::kind_of(place, native(handle_), wide)) {
    case EntryKind::plain: options |= FILE_OPEN_REPARSE_POINT; break;
    case EntryKind::served_by_filter: break;  // opened through the filter that serves it
    case EntryKind::link:
      if (!windows::owned_by_user_or_system(place)) {
        foreign_link = true;
        return failure(ERROR_ACCESS_DENIED);
      }
      break;  // the player's own: followed
  }
  HANDLE opened = nullptr;
  if (const NTSTATUS status = windows::open_held_folder(native(handle_), wide, {.options = options}, opened);
      !NT_SUCCESS(status))
    return failure_of_status(status);
  return FolderHandle(held(opened));
}

Result<void> FolderHandle::remove(const DirectoryEntry& entry) const {
  const std::wstring name = windows::to_wide(entry.name);
  if (name.empty() || !is_single_name(name)) return failure(ERROR_INVALID_NAME);
  HANDLE opened = nullptr;
  if (const NTSTATUS status =
          windows::open_for_removal(native(handle_), name, entry.is_folder ? FILE_DIRECTORY_FILE : 0, opened);
      !NT_SUCCESS(status)) {
    if (windows::is_missing_status(status)) return {};
    return failure_of_status(status);
  }
  const windows::ScopedHandle removed(opened);  // an entry marked for deletion goes when it closes
  const auto described = describe(opened);
  if (!described || !is_listed(*described, entry)) return not_the_listed_entry();
  if (const DWORD error = windows::delete_through(opened); error != ERROR_SUCCESS) return failure(error);
  return {};
}

Result<FilePlace> FolderHandle::clear_for_file(std::string_view name) const {
  const std::wstring wide = windows::to_wide(name);
  if (wide.empty() || !is_single_name(wide)) return failure(ERROR_INVALID_NAME);
  HANDLE opened = nullptr;
  NTSTATUS status = windows::open_for_removal(native(handle_), wide, 0, opened);
  // What the user may not remove stays: a regular file there serves as it is.
  if (status == windows::kStatusAccessDenied) status = windows::open_itself(native(handle_), wide, {}, opened);
  if (windows::is_missing_status(status)) return FilePlace::clear;
  if (!NT_SUCCESS(status)) return failure_of_status(status);
  const windows::ScopedHandle place(opened);  // an entry marked for deletion goes when it closes
  FILE_ATTRIBUTE_TAG_INFO info{};
  if (!GetFileInformationByHandleEx(opened, FileAttributeTagInfo, &info, sizeof info)) return failure(GetLastError());
  const bool is_folder = info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY;
  const bool is_reparse_point = info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT;
  // A link that the system opened as what it leads to (wine's) cannot be removed as itself.
  if (is_folder && !is_reparse_point && windows::kind_of(opened, native(handle_), wide) == EntryKind::link)
    return not_the_listed_entry();
  const bool is_link_or_socket =
      is_reparse_point && (IsReparseTagNameSurrogate(info.ReparseTag) || info.ReparseTag == IO_REPARSE_TAG_AF_UNIX);
  if (!is_folder && !is_link_or_socket && GetFileType(opened) == FILE_TYPE_DISK) return FilePlace::clear;
  const DWORD error = windows::delete_through(opened);
  if (error == ERROR_SUCCESS) return FilePlace::clear;
  if (is_folder && !is_link_or_socket && error == ERROR_DIR_NOT_EMPTY) return FilePlace::occupied;
  return failure(error);
}

std::optional<FileIdentity> FolderHandle::identity(std::string_view name) const {
  const std::wstring wide = windows::to_wide(name);
  if (wide.empty() || !is_single_name(wide)) return std::nullopt;
  HANDLE opened = nullptr;
  if (!NT_SUCCESS(windows::open_itself(native(handle_), wide, {}, opened))) return std::nullopt;
  const auto described = describe(opened);
  CloseHandle(opened);
  if (!described) return std::nullopt;
  return described->identity;
}

std::optional<FileMetadata> FolderHandle::metadata(std::string_view name) const {
  const auto opened = windows::open_content(native(handle_), windows::to_wide(name), {});
  if (!opened) return std::nullopt;
  auto meta = metadata_of(*opened);
  CloseHandle(*opened);
  return meta;
}

Result<FileStream> FolderHandle::open_file(std::string_view name) const {
  return open_file(name, FileStream::Mode::read);
}

Result<FileStream> FolderHandle::open_file(std::string_view name, FileStream::Mode mode) const {
  const auto how = windows::stream_open(mode);
  const ULONG options = FILE_NON_DIRECTORY_FILE | (mode == FileStream::Mode::read ? FILE_SEQUENTIAL_ONLY : 0);
  const auto opened =
      windows::open_content(native(handle_), windows::to_wide(name),
                            {how.access, windows::nt_disposition(how.disposition), options, how.sharing});
  if (!opened) return Failure{opened.error()};
  auto stream = FileStream::opened_as(held(*opened), name);
  if (auto prepared = windows::prepare_stream_file(*opened, mode); !prepared) return Failure{prepared.error()};
  return stream;
}

}  // namespace kovalt::platform
