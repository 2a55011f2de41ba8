// A new folder under the system's temporary folder that only the current user can enter.
#pragma once

#include <filesystem>
#include <string>
#include <variant>

namespace kovalt::platform {

// The folder, named from `prefix` and a random part; or the error text.
std::variant<std::filesystem::path, std::string> make_private_temp_dir(const std::string& prefix);

}  // namespace kovalt::platform
