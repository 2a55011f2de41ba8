#include "platform/file_lock.h"

#include "platform/file_entries.h"
#include "platform/os_error.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kovalt::platform {

FileLock::FileLock(const std::filesystem::path& file) {
  struct stat info {};
  if (::lstat(file.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) static_cast<void>(remove_tree(file));
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) {
    error_ = os_error_text(errno);
    return;
  }
  int locked;
  do locked = ::flock(fd, LOCK_EX | LOCK_NB);
  while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    state_ = errno == EWOULDBLOCK ? State::busy : State::failed;
    if (state_ == State::failed) error_ = os_error_text(errno);
    ::close(fd);
    return;
  }
  handle_ = fd;
  state_ = State::held;
}

FileLock::~FileLock() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));  // closing the file releases the lock
}

}  // namespace kovalt::platform
