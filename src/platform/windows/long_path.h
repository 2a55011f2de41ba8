// Paths in the form the wide file functions of Windows take at any length and as written.
#pragma once

#include "platform/result.h"

#include <filesystem>
#include <string>

namespace kovalt::platform {

// The full path with "\" separators: a relative, drive-relative ("C:x") or drive-less ("\x") path is
// completed from the system's current folders, and "." and ".." parts are resolved by components, as the
// system would resolve them. Names are kept exactly as written (a trailing dot or space stays).
std::filesystem::path full_path(const std::filesystem::path& path);

// The full path with the "\\?\" prefix (or "\\?\UNC\" for a share): the system takes it literally, up to
// 32,767 characters, so that "a.pbo." is not "a.pbo" and "AUX.pbo" is a file, not a device. A longer path is
// refused with the system's text for a name too long: the system counts a name's bytes in 16 bits, and a
// longer one could wrap around to name another, shorter path.
Result<std::wstring> long_path(const std::filesystem::path& path);

}  // namespace kovalt::platform
