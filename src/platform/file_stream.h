// A file read or written in caller-sized chunks straight through the system, without a library buffer;
// failures come back as the system's error texts.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace kovalt::platform {

class FileStream {
 public:
  enum class Mode {
    read,
    create_truncate,  // create, or empty an existing file
    append,           // an existing file, written at its end
  };

  struct ReadResult {
    std::size_t count = 0;  // 0 at the end of the file
    std::optional<std::string> error;
  };

  FileStream() = default;
  ~FileStream() { close(); }
  FileStream(FileStream&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FileStream& operator=(FileStream&& other) noexcept;
  FileStream(const FileStream&) = delete;
  FileStream& operator=(const FileStream&) = delete;

  // Nothing on success, else the error text.
  std::optional<std::string> open(const std::filesystem::path& path, Mode mode);
  ReadResult read(std::span<unsigned char> buffer);
  // Writes all the bytes; nothing on success, else the error text.
  std::optional<std::string> write(std::span<const unsigned char> bytes);
  void close();

 private:
  int fd_ = -1;
};

}  // namespace kovalt::platform
