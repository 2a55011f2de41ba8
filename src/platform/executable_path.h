// Where the running program's executable file is.
#pragma once

#include <filesystem>
#include <optional>

namespace kovalt::platform {

std::optional<std::filesystem::path> executable_path();

}  // namespace kovalt::platform
