/*
 * Identifies an entry by its device and inode numbers, read with lstat so that a link is told
 * apart from its target.
 */
#include "platform/file_identity.h"

#include <sys/stat.h>

namespace kovalt::platform {

std::optional<FileIdentity> file_identity(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

}  // namespace kovalt::platform
