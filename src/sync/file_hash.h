// Reading a file whole in fixed chunks through one fresh buffer, hashing it on the way.
#pragma once

#include "host/command_result.h"
#include "platform/file_stream.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kovalt {

inline constexpr std::size_t kFileChunkSize = 1 << 20;       // hashing and Workshop copies
inline constexpr std::size_t kDownloadChunkSize = 256 << 10;  // downloads

// A zero-filled buffer, made afresh for each file so that memory stays constant whatever the build size.
// For a file whose size is known to be smaller than a chunk it is only one byte larger than the file
// (enough to read it whole and see its end), so that small files do not pay for clearing a whole chunk.
std::vector<unsigned char> alloc_chunk_buffer(std::size_t chunk = kFileChunkSize,
                                              std::optional<std::uint64_t> file_size = std::nullopt);

struct HashHooks {
  // Asked before each chunk is read; an error ends the reading with it (a stop request).
  std::function<std::optional<ErrorText>()> before_chunk;
  // Told the length of each chunk read.
  std::function<void(std::size_t)> after_chunk;
};

// The SHA-256 of the content of a file open for reading, read from where it stands, as 64 lower-case
// hexadecimal digits, or the read or hook error. `file_size`, when known, only sizes the buffer; the file is read
// to its end whatever its length.
std::variant<std::string, ErrorText> hash_stream(platform::FileStream& stream, const HashHooks& hooks,
                                                 std::optional<std::uint64_t> file_size);

}  // namespace kovalt
