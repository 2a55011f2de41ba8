#include "platform/file_lock.h"

#include "platform/folder_handle.h"
#include "platform/os_error.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kovalt::platform {

namespace {

// The lock cannot be made here: no access, or a read-only file system.
bool is_access_error(int code) { return code == EACCES || code == EPERM || code == EROFS; }

}  // namespace

void FileLock::lock_in(const FolderHandle& folder, std::string_view name) {
  // What keeps every lock from being taken goes as itself; where it may not, the open below says why.
  const auto place = folder.clear_for_file(name);
  if (place && *place == FilePlace::occupied) {
    state_ = State::occupied;
    return;
  }
  const std::string text(name);
  const int folder_fd = static_cast<int>(folder.handle_);
  // Not waiting: a pipe put in the file's place meanwhile must not hold the open up.
  constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  int fd = ::openat(folder_fd, text.c_str(), O_RDWR | O_CREAT | kFlags, 0666);
  int error = errno;
  // Another account's lock file that this one may only read locks as well.
  if (fd < 0 && is_access_error(error)) {
    fd = ::openat(folder_fd, text.c_str(), O_RDONLY | kFlags);
    if (fd < 0 && errno != ENOENT) error = errno;  // with no file to read, why none could be made says more
  }
  if (fd < 0) {
    state_ = is_access_error(error) || error == ENOENT ? State::unavailable : State::failed;
    error_ = os_error_text(error);
    return;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    state_ = State::occupied;
    ::close(fd);
    return;
  }
  int locked;
  do locked = ::flock(fd, LOCK_EX | LOCK_NB);
  while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    const int error = errno;
    state_ = error == EWOULDBLOCK ? State::busy : State::unavailable;
    error_ = os_error_text(error);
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
