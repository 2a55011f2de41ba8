// Paths are opened, not merely looked up, so that links and junctions are followed to what they name.
#include "platform/file_metadata.h"

#include "platform/windows/long_path.h"
#include "platform/windows/wide_text.h"

#include <windows.h>
#include <winternl.h>

namespace kovalt::platform {

namespace {

HANDLE folder_handle(NativeHandle handle) { return reinterpret_cast<HANDLE>(handle); }

// Windows file times count 100-nanosecond steps since 1601-01-01 UTC.
std::int64_t unix_seconds(const FILETIME& time) {
  constexpr std::int64_t kStepsPerSecond = 10'000'000;
  constexpr std::int64_t kSecondsFrom1601To1970 = 11'644'473'600;
  const auto steps = static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
  const std::int64_t seconds = steps / kStepsPerSecond;  // file times are never negative: this rounds down
  return seconds - kSecondsFrom1601To1970;
}

std::optional<FileMetadata> metadata_of(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info{};
  const bool read = GetFileInformationByHandle(file, &info);
  CloseHandle(file);
  if (!read) return std::nullopt;
  FileMetadata meta;
  meta.is_directory = info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
  meta.is_file = !meta.is_directory && !(info.dwFileAttributes & FILE_ATTRIBUTE_DEVICE);
  meta.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  meta.modified_unix_secs = unix_seconds(info.ftLastWriteTime);
  return meta;
}

// Neither reading nor writing: only the attributes, and a folder opens as well as a file.
HANDLE open_for_attributes(const std::filesystem::path& path) {
  const auto name = long_path(path);
  if (!name) return INVALID_HANDLE_VALUE;
  return CreateFileW(name->c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace

std::optional<FileMetadata> file_metadata(const std::filesystem::path& path) {
  const HANDLE file = open_for_attributes(path);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  return metadata_of(file);
}

OpenFolder::OpenFolder(const std::filesystem::path& folder) {
  const HANDLE opened = open_for_attributes(folder);
  if (opened != INVALID_HANDLE_VALUE) handle_ = reinterpret_cast<NativeHandle>(opened);
}

OpenFolder::~OpenFolder() {
  if (handle_ != kNoHandle) CloseHandle(folder_handle(handle_));
}

std::optional<FileMetadata> OpenFolder::file_metadata(const std::string& relative) const {
  if (handle_ == kNoHandle) return std::nullopt;
  // The system opens the name below the held folder, as it would open a full path, without walking the
  // folder's own path again. Such names take "\" only and no "." or ".." parts.
  std::wstring name = windows::to_wide(relative);
  for (auto& c : name)
    if (c == L'/') c = L'\\';
  // The system counts the name's bytes in 16 bits: a longer name is none it can open, and must not wrap
  // around to a shorter one.
  if (name.size() * sizeof(wchar_t) > 0xFFFE) return std::nullopt;
  UNICODE_STRING object_name{static_cast<USHORT>(name.size() * sizeof(wchar_t)),
                             static_cast<USHORT>(name.size() * sizeof(wchar_t)), name.data()};
  OBJECT_ATTRIBUTES attributes{};
  InitializeObjectAttributes(&attributes, &object_name, OBJ_CASE_INSENSITIVE, folder_handle(handle_), nullptr);
  IO_STATUS_BLOCK status{};
  HANDLE file = nullptr;
  constexpr ULONG kOpenExisting = 0x00000001;          // FILE_OPEN
  constexpr ULONG kForBackupIntent = 0x00004000;       // FILE_OPEN_FOR_BACKUP_INTENT: folders too
  constexpr ULONG kSynchronousNonAlert = 0x00000020;   // FILE_SYNCHRONOUS_IO_NONALERT
  if (!NT_SUCCESS(NtCreateFile(&file, FILE_READ_ATTRIBUTES | SYNCHRONIZE, &attributes, &status, nullptr, 0,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, kOpenExisting,
                               kForBackupIntent | kSynchronousNonAlert, nullptr, 0)))
    return std::nullopt;
  return metadata_of(file);
}

}  // namespace kovalt::platform
