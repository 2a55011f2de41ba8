// A file read or written in caller-sized chunks straight through the system, without a library buffer;
// failures come back as the system's error texts.
#pragma once

#include "platform/native_handle.h"
#include "platform/result.h"

#include <cstddef>
#include <filesystem>
#include <span>
#include <utility>

namespace kovalt::platform {

class FileStream {
 public:
  enum class Mode {
    read,
    create_truncate,  // create, or empty an existing file
    append,           // an existing file, written at its end
    create_append,    // the same, created when missing
  };  // A writing mode never follows a symbolic link at the path itself: opening one fails. Each write of an
      // appending mode lands whole at the end, also while other writers append to the same file.

  FileStream() = default;
  ~FileStream() { close(); }
  FileStream(FileStream&& other) noexcept : handle_(std::exchange(other.handle_, kNoHandle)) {}
  FileStream& operator=(FileStream&& other) noexcept {
    if (this != &other) {
      close();
      handle_ = std::exchange(other.handle_, kNoHandle);
    }
    return *this;
  }
  FileStream(const FileStream&) = delete;
  FileStream& operator=(const FileStream&) = delete;

  Result<void> open(const std::filesystem::path& path, Mode mode);
  // Fills the buffer unless the file ends first; the count read, 0 at the end of the file.
  Result<std::size_t> read(std::span<unsigned char> buffer);
  // Writes all the bytes.
  Result<void> write(std::span<const unsigned char> bytes);
  void close();

 private:
  NativeHandle handle_ = kNoHandle;
};

}  // namespace kovalt::platform
