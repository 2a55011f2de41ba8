/*
 * Turns a stat record into FileMetadata; file_metadata uses stat, which follows links, so it
 * describes what a link leads to.
 */
#include "platform/file_metadata.h"

#include "platform/linux/stat_metadata.h"

namespace kovalt::platform {

FileMetadata metadata_of(const struct stat& info) {
  FileMetadata meta;
  meta.is_file = S_ISREG(info.st_mode);
  meta.is_directory = S_ISDIR(info.st_mode);
  meta.size = static_cast<std::uint64_t>(info.st_size);
  // Whole seconds only: the nanoseconds of st_mtim are dropped.
  meta.modified_unix_secs = info.st_mtim.tv_sec;
  meta.identity = {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
  return meta;
}

std::optional<FileMetadata> file_metadata(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return metadata_of(info);
}

}  // namespace kovalt::platform
