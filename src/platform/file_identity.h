// Which file a path names, as the file system tells files apart: two paths with one identity are one
// file, whatever their spelling (on Windows other letter case and 8.3 short names reach the same file).
#pragma once

#include <compare>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace kovalt::platform {

struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;  // of the file on its volume

  auto operator<=>(const FileIdentity&) const = default;
};

// The identity of what is at the path itself (a link is not followed); nothing when nothing is there or it
// cannot be examined.
std::optional<FileIdentity> file_identity(const std::filesystem::path& path);

}  // namespace kovalt::platform
