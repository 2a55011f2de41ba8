#include "platform/file_lock.h"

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

FileLock::FileLock(const std::filesystem::path& file) {
  struct stat info {};
  if (::lstat(file.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    // unlink removes a link as itself and never a folder; rmdir removes only an empty folder and no link.
    const bool removable = S_ISLNK(info.st_mode) || S_ISDIR(info.st_mode);
    if (!removable || (S_ISDIR(info.st_mode) ? ::rmdir(file.c_str()) : ::unlink(file.c_str())) != 0) {
      if (!removable || errno == ENOTEMPTY || errno == EEXIST) {
        state_ = State::occupied;
        return;
      }
      if (!is_access_error(errno)) {
        error_ = os_error_text(errno);
        return;
      }
    }
  }
  // Not blocking: a pipe put in the file's place meanwhile must not hold the open up.
  constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | kFlags, 0666);
  if (fd < 0 && is_access_error(errno)) fd = ::open(file.c_str(), O_RDONLY | kFlags);
  if (fd < 0) {
    if (is_access_error(errno) || errno == ENOENT)
      state_ = State::unavailable;
    else
      error_ = os_error_text(errno);
    return;
  }
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    state_ = State::occupied;
    ::close(fd);
    return;
  }
  int locked;
  do locked = ::flock(fd, LOCK_EX | LOCK_NB);
  while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    state_ = errno == EWOULDBLOCK ? State::busy : State::unavailable;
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
