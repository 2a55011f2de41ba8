/*
 * Hashes a stream's content by reading it chunk by chunk into one buffer sized to the file,
 * feeding each chunk to Sha256 until a read returns zero bytes.
 */
#include "sync/file_hash.h"

#include "sync/sha256.h"

namespace kovalt {

std::vector<unsigned char> alloc_chunk_buffer(std::size_t chunk, std::optional<std::uint64_t> file_size) {
  // Example: a 100-byte file with the 1 MiB chunk gets a 101-byte buffer, while a file of unknown
  // or larger size gets the full chunk.
  const std::size_t size = file_size && *file_size < chunk ? static_cast<std::size_t>(*file_size) + 1 : chunk;
  return std::vector<unsigned char>(size, 0);
}

std::variant<std::string, ErrorText> hash_stream(platform::FileStream& stream, const HashHooks& hooks,
                                                 std::optional<std::uint64_t> file_size) {
  auto buffer = alloc_chunk_buffer(kFileChunkSize, file_size);
  Sha256 hasher;
  while (true) {
    if (hooks.before_chunk)
      if (auto error = hooks.before_chunk()) return *error;
    const auto read = stream.read(buffer);
    if (!read) return ErrorText{read.error()};
    if (*read == 0) break;
    hasher.update({buffer.data(), *read});
    if (hooks.after_chunk) hooks.after_chunk(*read);
  }
  return hasher.hex_digest();
}

}  // namespace kovalt
