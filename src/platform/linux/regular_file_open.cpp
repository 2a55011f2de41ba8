/*
 * Maps stream modes to open flags and opens a file without waiting, keeping the descriptor only
 * when fstat shows a regular file.
 */
#include "platform/linux/regular_file_open.h"

#include "platform/file_stream.h"
#include "platform/os_error.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kovalt::platform {

int open_flags(FileStream::Mode mode) {
  switch (mode) {
    case FileStream::Mode::read: return O_RDONLY;
    case FileStream::Mode::create_truncate: return O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW;
    case FileStream::Mode::append: return O_WRONLY | O_APPEND | O_NOFOLLOW;
    case FileStream::Mode::create_append: return O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW;
    case FileStream::Mode::create_new: return O_WRONLY | O_CREAT | O_EXCL;  // never follows a link either
  }
  return O_RDONLY;
}

Result<int> open_regular_file(int folder_fd, const char* name, int flags) {
  int fd;
  // O_NONBLOCK is always added so that opening a FIFO never waits for its other end; O_CLOEXEC
  // keeps the descriptor from passing to started programs.
  do fd = ::openat(folder_fd, name, flags | O_NONBLOCK | O_CLOEXEC, 0666);
  while (fd < 0 && errno == EINTR);
  // A pipe without a reader refuses a writer that does not wait, and a socket refuses every open.
  if (fd < 0) return Failure{errno == ENXIO ? std::string(kNotARegularFile) : os_error_text(errno)};
  struct stat info {};
  const bool examined = ::fstat(fd, &info) == 0;
  if (!examined || !S_ISREG(info.st_mode)) {
    // errno is saved before close can change it.
    const int error = errno;
    ::close(fd);
    return Failure{examined ? std::string(kNotARegularFile) : os_error_text(error)};
  }
  // The non-blocking flag is cleared again unless the caller asked for it, so reads and writes
  // then wait as usual.
  if (!(flags & O_NONBLOCK)) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace kovalt::platform
