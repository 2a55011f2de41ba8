// openat, asked again when a signal cut it short (as opening a file on a network file system may be).
#pragma once

#include <fcntl.h>
#include <cerrno>

namespace kovalt::platform {

inline int open_retrying(int folder_fd, const char* path, int flags) {
  int fd;
  do fd = ::openat(folder_fd, path, flags, 0666);
  while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace kovalt::platform
