// Paths are opened, not merely looked up, so that links and junctions are followed to what they name.
#include "platform/file_metadata.h"

#include "platform/windows/handle_metadata.h"
#include "platform/windows/long_path.h"

namespace kovalt::platform {

namespace {

// Windows file times count 100-nanosecond steps since 1601-01-01 UTC.
std::int64_t unix_seconds(const FILETIME& time) {
  constexpr std::int64_t kStepsPerSecond = 10'000'000;
  constexpr std::int64_t kSecondsFrom1601To1970 = 11'644'473'600;
  const auto steps = static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
  const std::int64_t seconds = steps / kStepsPerSecond;  // file times are never negative: this rounds down
  return seconds - kSecondsFrom1601To1970;
}

}  // namespace

std::optional<FileMetadata> metadata_of(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file, &info)) return std::nullopt;
  FileMetadata meta;
  meta.is_directory = info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
  meta.is_file =
      !meta.is_directory && !(info.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) && GetFileType(file) == FILE_TYPE_DISK;
  meta.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  meta.modified_unix_secs = unix_seconds(info.ftLastWriteTime);
  meta.identity = identity_of(info);
  return meta;
}

std::optional<FileMetadata> file_metadata(const std::filesystem::path& path) {
  const auto name = long_path(path);
  if (!name) return std::nullopt;
  // Neither reading nor writing: only the attributes, and a folder opens as well as a file.
  const HANDLE file =
      CreateFileW(name->c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  auto meta = metadata_of(file);
  CloseHandle(file);
  return meta;
}

}  // namespace kovalt::platform
