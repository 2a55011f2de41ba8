// The per-user folder where applications keep their data (roaming application data on Windows).
#pragma once

#include <filesystem>
#include <optional>

namespace kovalt::platform {

// As the system's folder look-up gives it; nothing when the system does not say where it is. Never a
// relative path, which would lead below the working folder.
std::optional<std::filesystem::path> user_app_data_dir();

// The same folder as the environment names it (APPDATA on Windows; on Linux the XDG variables and HOME,
// with the account's home folder where HOME is unset, empty or relative); nothing when it names none, or
// no absolute path. Programs started with another environment may see another folder here than above.
std::optional<std::filesystem::path> app_data_dir_from_environment();

}  // namespace kovalt::platform
