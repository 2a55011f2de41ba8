#include "platform/whole_file.h"

#include "platform/file_metadata.h"
#include "platform/file_stream.h"

namespace kovalt::platform {

namespace {

Failure too_large(std::uint64_t max_bytes) { return Failure{"larger than " + std::to_string(max_bytes) + " bytes"}; }

}  // namespace

Result<std::string> read_whole_file(const std::filesystem::path& file, std::uint64_t max_bytes) {
  std::string bytes;
  if (auto read = read_whole_file(file, max_bytes, bytes, 0); !read) return Failure{read.error()};
  return bytes;
}

Result<void> read_whole_file(const std::filesystem::path& file, std::uint64_t max_bytes, std::string& bytes,
                             std::size_t spare_capacity) {
  bytes.clear();
  // The stream opens only a regular file, never a pipe or a device that would block or never end.
  FileStream in;
  if (auto opened = in.open(file, FileStream::Mode::read); !opened) return Failure{opened.error()};
  const auto metadata = in.metadata();
  if (metadata && metadata->size > max_bytes) return too_large(max_bytes);
  if (metadata) bytes.reserve(metadata->size + spare_capacity);
  unsigned char buffer[65536];
  while (true) {
    const auto got = in.read(buffer);
    if (!got) return Failure{got.error()};
    if (*got == 0) break;
    if (*got > max_bytes - bytes.size()) return too_large(max_bytes);
    bytes.append(reinterpret_cast<const char*>(buffer), *got);
  }
  // A file that grew while it was read has outgrown the room kept after it.
  if (bytes.capacity() - bytes.size() < spare_capacity) bytes.reserve(bytes.size() + spare_capacity);
  return {};
}

}  // namespace kovalt::platform
