#include "platform/file_stream.h"

#include "platform/file_metadata.h"
#include "platform/folder_handle.h"
#include "platform/linux/regular_file_open.h"
#include "platform/linux/stat_metadata.h"
#include "platform/os_error.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace kovalt::platform {

namespace {

int descriptor(NativeHandle handle) { return static_cast<int>(handle); }

// The files are read once from start to end: let the kernel read ahead generously.
void read_ahead(int fd) { posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL); }

}  // namespace

Result<void> FileStream::open(const std::filesystem::path& path, Mode mode) {
  close();
  const auto fd = open_regular_file(AT_FDCWD, path.c_str(), open_flags(mode));
  if (!fd) return Failure{fd.error()};
  handle_ = *fd;
  if (mode == Mode::read) read_ahead(*fd);
  return {};
}

FileStream FileStream::opened_as(NativeHandle opened, std::string_view name) {
  read_ahead(descriptor(opened));
  FileStream stream;
  stream.handle_ = opened;
  stream.name_ = name;
  return stream;
}

Result<std::size_t> FileStream::read(std::span<unsigned char> buffer) {
  std::size_t filled = 0;
  // Fill the whole chunk unless the file ends, so that chunks have the size the callers count with.
  while (filled < buffer.size()) {
    const ssize_t n = ::read(descriptor(handle_), buffer.data() + filled, buffer.size() - filled);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Failure{os_error_text(errno)};
    }
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  return filled;
}

Result<void> FileStream::write(std::span<const unsigned char> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(descriptor(handle_), bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return Failure{os_error_text(errno)};
    }
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return {};
}

std::optional<FileMetadata> FileStream::metadata() const {
  struct stat info {};
  if (::fstat(descriptor(handle_), &info) != 0) return std::nullopt;
  return metadata_of(info);
}

// Linux moves names, not open files: the name is moved only while it still leads to this file, so that a file
// that another account put under the name meanwhile is not put in place.
Result<void> FileStream::move_over(const FolderHandle& folder, std::string_view target) {
  const auto own = metadata();
  if (!own) return Failure{os_error_text(errno)};
  if (name_.empty() || folder.identity(name_) != own->identity) return Failure{os_error_text(ENOENT)};
  const int folder_fd = descriptor(folder.handle_);
  if (::renameat(folder_fd, name_.c_str(), folder_fd, std::string(target).c_str()) != 0)
    return Failure{os_error_text(errno)};
  close();
  return {};
}

void FileStream::close() {
  if (handle_ != kNoHandle) ::close(descriptor(handle_));
  handle_ = kNoHandle;
  name_.clear();
}

}  // namespace kovalt::platform
