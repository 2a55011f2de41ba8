// Paths are opened, not merely looked up, so that links and junctions are followed to what they name; below
// an open folder entries are opened as themselves instead.
#include "platform/file_metadata.h"

#include "platform/folder_handles.h"
#include "platform/windows/entry_below.h"
#include "platform/windows/long_path.h"

#include <windows.h>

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

namespace folder_handles {

NativeHandle open_folder(const std::filesystem::path& folder) {
  const HANDLE opened = open_for_attributes(folder);
  return opened == INVALID_HANDLE_VALUE ? kNoHandle : reinterpret_cast<NativeHandle>(opened);
}

NativeHandle open_subfolder(NativeHandle folder, const std::string& name) {
  const auto opened = windows::open_entry_below(folder_handle(folder), name, 0, FILE_DIRECTORY_FILE);
  return opened.handle ? reinterpret_cast<NativeHandle>(opened.handle) : kNoHandle;
}

std::optional<FileMetadata> entry_metadata(NativeHandle folder, const std::string& name) {
  const auto opened = windows::open_entry_below(folder_handle(folder), name, 0, 0);
  if (!opened.handle) return std::nullopt;
  return metadata_of(opened.handle);
}

void close_folder(NativeHandle folder) { CloseHandle(folder_handle(folder)); }

}  // namespace folder_handles

}  // namespace kovalt::platform
