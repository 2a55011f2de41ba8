#include "platform/whole_file.h"

#include "platform/file_stream.h"

namespace kovalt::platform {

Result<std::string> read_whole_file(const std::filesystem::path& file) {
  // Only a regular file is read: a pipe or a device in its place would block or never end.
  std::error_code error;
  const bool regular = std::filesystem::is_regular_file(file, error);
  if (!error && !regular) return Failure{"not a regular file"};
  FileStream in;
  if (auto opened = in.open(file, FileStream::Mode::read); !opened) return Failure{opened.error()};
  std::string bytes;
  unsigned char buffer[65536];
  while (true) {
    const auto got = in.read(buffer);
    if (!got) return Failure{got.error()};
    if (*got == 0) return bytes;
    bytes.append(reinterpret_cast<const char*>(buffer), *got);
  }
}

}  // namespace kovalt::platform
