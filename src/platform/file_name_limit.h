// The longest name of one file or folder that the file systems the launcher meets take (NTFS and exFAT on
// Windows; ext4, btrfs and the like on Linux), counted in the units of std::filesystem::path::native():
// UTF-16 units on Windows, bytes on Linux.
#pragma once

#include <cstddef>

namespace kovalt::platform {

inline constexpr std::size_t kMaxFileNameUnits = 255;

}  // namespace kovalt::platform
