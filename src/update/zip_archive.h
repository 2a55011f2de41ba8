// Files read out of a zip archive held in memory: an update may come as an archive around its installer.
#pragma once

#include "platform/result.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kovalt {

struct ZipFile {
  std::string name;  // the path inside the archive, "/" between folders
  std::string bytes;
};

// The first file of the archive (in the order of its central directory) whose name `wanted` accepts, unpacked
// and checked against its CRC-32; nothing when no file is wanted. Files may be stored or deflated; an archive
// that cannot be read, an encrypted or otherwise packed wanted file, or one larger than `max_size` fails.
platform::Result<std::optional<ZipFile>> find_zip_file(std::string_view archive,
                                                       const std::function<bool(std::string_view)>& wanted,
                                                       std::uint64_t max_size);

}  // namespace kovalt
