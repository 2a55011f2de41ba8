// An exclusive lock on a file that every process sees, so that two launchers never work on the same files
// at once. It is tried once, never waited for, and held until the object goes (or the process ends). Two
// holders in one process exclude each other as well. On Linux it is flock on the file; on Windows
// LockFileEx (LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY) on a handle opened with OPEN_ALWAYS and
// full sharing, or, without the right to write, on a read-only handle of the existing file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace kovalt::platform {

class FolderHandle;

class FileLock {
 public:
  enum class State {
    held,
    busy,         // someone else holds it
    unavailable,  // the file can be neither opened nor made here (no access, a read-only system, no folder):
                  // error() says why
    occupied,     // something that the lock does not remove is in the file's place (a folder with content)
    failed,       // the file could not be locked: see error()
  };

  // The file of that name in the open folder. It is made when missing; where it cannot be, an existing file
  // is locked through a read-only handle, which locks as well. In its place a link (as itself, never what it
  // leads to), a pipe, a socket, a device or an empty folder is removed, any of which would keep every lock
  // from being taken for good; anything else there stays, and the lock is not taken. A link that the system
  // cannot remove as itself fails the lock. Opening it never waits.
  FileLock(const FolderHandle& folder, std::string_view name);
  // The same for the file at the path, in the folder as the path names it.
  explicit FileLock(const std::filesystem::path& file);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  State state() const { return state_; }
  const std::string& error() const { return error_; }

 private:
  void lock_in(const FolderHandle& folder, std::string_view name);

  State state_ = State::failed;
  std::string error_;
  std::intptr_t handle_ = -1;  // the system's handle of the open file
};

}  // namespace kovalt::platform
