// A file read or written in caller-sized chunks straight through the system, without a library buffer;
// failures come back as the system's error texts.
#pragma once

#include "platform/native_handle.h"
#include "platform/result.h"

#include <cstddef>
#include <filesystem>
#include <span>
#include <string_view>
#include <utility>

namespace kovalt::platform {

class FolderHandle;
class OpenFolder;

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
      : handle_(std::exchange(other.handle_, kNoHandle)), path_(std::move(other.path_)) {}
  FileStream& operator=(FileStream&& other) noexcept {
    if (this != &other) {
      close();
      handle_ = std::exchange(other.handle_, kNoHandle);
      path_ = std::move(other.path_);
    }
    return *this;
  }
  FileStream(const FileStream&) = delete;
  FileStream& operator=(const FileStream&) = delete;

  Result<void> open(const std::filesystem::path& path, Mode mode);
  // Opens a file below the folder for reading; a link on its way or in its place fails it (see OpenFolder).
  Result<void> open_below(OpenFolder& folder, std::string_view relative);
  // Fills the buffer unless the file ends first; the count read, 0 at the end of the file.
  Result<std::size_t> read(std::span<unsigned char> buffer);
  // Writes all the bytes.
  Result<void> write(std::span<const unsigned char> bytes);
  // Moves the file open for writing over `target` in the same folder tree, replacing a file there, and
  // closes it; on failure it stays open where it was. On Windows the open file itself is moved, with no
  // moment in which another program could write to it first.
  Result<void> move_over(const std::filesystem::path& target);
  void close();

 private:
  friend class FolderHandle;

  // Takes over a file that a folder handle opened to be read from start to end.
  static FileStream reading(NativeHandle opened);

  NativeHandle handle_ = kNoHandle;
  std::filesystem::path path_;  // as opened
};

}  // namespace kovalt::platform
