// Names of partial files: a download or Workshop copy is assembled beside its target under such a name,
// resumed from it at the next check, and never taken for a stray of the build.
#pragma once

#include <filesystem>
#include <string_view>

namespace kovalt {

// "<target>.part" where that name fits the file system; for a target whose name is too long for that, a
// shorter name in the same folder: the start of the target's name, "~", 16 hexadecimal digits of the SHA-256
// of its whole name, and ".part". The same target always gets the same name, so that it can be resumed.
std::filesystem::path partial_path(const std::filesystem::path& target);

// Whether a file name or path (as text) is one of a partial file, whatever its letter case.
bool is_partial_name(std::string_view name);

}  // namespace kovalt
