#include "platform/file_stream.h"

#include "platform/linux/open_retrying.h"
#include "platform/os_error.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace kovalt::platform {

namespace {

int descriptor(NativeHandle handle) { return static_cast<int>(handle); }

// The files are read once from start to end: let the kernel read ahead generously.
void read_ahead(int fd) { posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL); }

}  // namespace

Result<void> FileStream::open(const std::filesystem::path& path, Mode mode) {
  close();
  int flags = O_CLOEXEC;
  switch (mode) {
    case Mode::read: flags |= O_RDONLY; break;
    case Mode::create_truncate: flags |= O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW; break;
    case Mode::append: flags |= O_WRONLY | O_APPEND | O_NOFOLLOW; break;
    case Mode::create_append: flags |= O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW; break;
    case Mode::create_new: flags |= O_WRONLY | O_CREAT | O_EXCL; break;
  }
  const int fd = open_retrying(AT_FDCWD, path.c_str(), flags);
  if (fd < 0) return Failure{os_error_text(errno)};
  handle_ = fd;
  path_ = path;
  if (mode == Mode::read) read_ahead(fd);
  return {};
}

FileStream FileStream::reading(NativeHandle opened) {
  read_ahead(static_cast<int>(opened));
  FileStream stream;
  stream.handle_ = opened;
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

Result<void> FileStream::move_over(const std::filesystem::path& target) {
  if (::rename(path_.c_str(), target.c_str()) != 0) return Failure{os_error_text(errno)};
  close();
  return {};
}

void FileStream::close() {
  if (handle_ != kNoHandle) ::close(descriptor(handle_));
  handle_ = kNoHandle;
}

}  // namespace kovalt::platform
