// Where the running program's executable file is.
#pragma once

#include "platform/result.h"

#include <filesystem>

namespace kovalt::platform {

Result<std::filesystem::path> executable_path();

}  // namespace kovalt::platform
