#include "platform/file_stream.h"

#include "platform/os_error.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace kovalt::platform {

FileStream& FileStream::operator=(FileStream&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

std::optional<std::string> FileStream::open(const std::filesystem::path& path, Mode mode) {
  close();
  int flags = O_CLOEXEC;
  switch (mode) {
    case Mode::read: flags |= O_RDONLY; break;
    case Mode::create_truncate: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
    case Mode::append: flags |= O_WRONLY | O_APPEND; break;
  }
  do fd_ = ::open(path.c_str(), flags, 0666);
  while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) return os_error_text(errno);
  // The files are read once from start to end: let the kernel read ahead generously.
  if (mode == Mode::read) posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
  return std::nullopt;
}

FileStream::ReadResult FileStream::read(std::span<unsigned char> buffer) {
  std::size_t filled = 0;
  // Fill the whole chunk unless the file ends, so that chunks have the size the callers count with.
  while (filled < buffer.size()) {
    const ssize_t n = ::read(fd_, buffer.data() + filled, buffer.size() - filled);
    if (n < 0) {
      if (errno == EINTR) continue;
      return {0, os_error_text(errno)};
    }
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  return {filled, std::nullopt};
}

std::optional<std::string> FileStream::write(std::span<const unsigned char> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_error_text(errno);
    }
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return std::nullopt;
}

void FileStream::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace kovalt::platform
