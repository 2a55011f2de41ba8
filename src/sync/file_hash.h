// Reading a file whole in fixed chunks through one fresh buffer, hashing it on the way.
#pragma once

#include "host/command_result.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kovalt {

inline constexpr std::size_t kFileChunkSize = 1 << 20;       // hashing and Workshop copies
inline constexpr std::size_t kDownloadChunkSize = 256 << 10;  // downloads

// A zero-filled buffer, made afresh for each file so that memory stays constant whatever the build size.
std::vector<unsigned char> alloc_chunk_buffer(std::size_t size = kFileChunkSize);

struct HashHooks {
  // Asked before each chunk is read; an error ends the reading with it (a stop request).
  std::function<std::optional<ErrorText>()> before_chunk;
  // Told the length of each chunk read.
  std::function<void(std::size_t)> after_chunk;
};

// The SHA-256 of the file's content as 64 lower-case hexadecimal digits, or the open, read or hook error.
std::variant<std::string, ErrorText> hash_file(const std::filesystem::path& file, const HashHooks& hooks = {});

}  // namespace kovalt
