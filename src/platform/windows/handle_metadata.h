// What the system says about an open file, as the launcher describes a file.
#pragma once

#include "platform/file_metadata.h"

#include <windows.h>

#include <optional>

namespace kovalt::platform {

std::optional<FileMetadata> metadata_of(HANDLE file);

inline FileIdentity identity_of(const BY_HANDLE_FILE_INFORMATION& info) {
  return {info.dwVolumeSerialNumber, (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

}  // namespace kovalt::platform
