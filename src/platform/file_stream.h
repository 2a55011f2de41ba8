// A file read or written in caller-sized chunks straight through the system, without a library buffer;
// failures come back as the system's error texts. Only a regular file is ever opened, and an open never
// waits: a pipe, a socket, a device or a folder where a file is expected is refused at once.
#pragma once

#include "platform/native_handle.h"
#include "platform/result.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace kovalt::platform {

struct FileMetadata;
class FolderHandle;

// Why an open refused what it met at the name: a pipe, a socket, a device or a folder where a file is expected.
inline constexpr std::string_view kNotARegularFile = "not a regular file";

class FileStream {
 public:
  enum class Mode {
    read,
    create_truncate,  // create, or empty an existing file
    append,           // an existing file, written at its end
    create_append,    // the same, created when missing
    create_new,       // a file made by this call: fails when the path exists
  };  // A writing mode never follows a symbolic link at the path itself: opening one fails. Each write of an
      // appending mode lands whole at the end, also while other writers append to the same file. Any other
      // file open for writing on Windows other programs may read but neither write, rename nor delete, so
      // that what it holds is this stream's doing (Linux has no such sharing rules).

  FileStream() = default;
  ~FileStream() { close(); }
  FileStream(FileStream&& other) noexcept
      : handle_(std::exchange(other.handle_, kNoHandle)), name_(std::move(other.name_)) {}
  FileStream& operator=(FileStream&& other) noexcept {
    if (this != &other) {
      close();
      handle_ = std::exchange(other.handle_, kNoHandle);
      name_ = std::move(other.name_);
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
  // What the open file is now: its kind, length, last-write time and identity.
  std::optional<FileMetadata> metadata() const;
  // Moves the file, opened for writing through `folder` (FolderHandle::open_file), to the name `target` in
  // the same folder, replacing a file there, and closes it; on failure it stays open where it was. On
  // Windows the open file itself is moved, with no moment in which another program could write to it first;
  // on Linux its name is moved only while that name still leads to this file.
  Result<void> move_over(const FolderHandle& folder, std::string_view target);
  void close();

 private:
  friend class FolderHandle;

  // Takes over a file that a folder handle opened under that name.
  static FileStream opened_as(NativeHandle opened, std::string_view name);

  NativeHandle handle_ = kNoHandle;
  std::string name_;  // in the folder it was opened through (UTF-8); empty when opened by a path
};

}  // namespace kovalt::platform
