// The per-user folder where applications keep their data (roaming application data on Windows).
#pragma once

#include <filesystem>
#include <optional>

namespace kovalt::platform {

// Nothing when the system does not say where it is.
std::optional<std::filesystem::path> user_app_data_dir();

}  // namespace kovalt::platform
