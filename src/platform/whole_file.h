// Reading a small file whole.
#pragma once

#include "platform/result.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace kovalt::platform {

// The file's bytes; a failure when it is missing, cannot be read, is no regular file (a folder, a pipe) or
// holds more than `max_bytes`. The size is judged before anything is read, and the read stops past the limit,
// so that a file that grows meanwhile is refused as well, never taken into memory whole.
Result<std::string> read_whole_file(const std::filesystem::path& file, std::uint64_t max_bytes);

// The same into `bytes`, whose memory is used again, with room for `spare_capacity` more bytes after the
// content (for a reader that looks past the end of what it reads).
Result<void> read_whole_file(const std::filesystem::path& file, std::uint64_t max_bytes, std::string& bytes,
                             std::size_t spare_capacity);

}  // namespace kovalt::platform
