// What the system says about an open file, as the launcher describes a file.
#pragma once

#include "platform/file_metadata.h"

#include <windows.h>

#include <optional>

namespace kovalt::platform {

std::optional<FileMetadata> metadata_of(HANDLE file);

}  // namespace kovalt::platform
