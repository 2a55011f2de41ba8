#include "platform/file_lock.h"

#include "platform/os_error.h"
#include "platform/windows/long_path.h"

#include <windows.h>

namespace kovalt::platform {

FileLock::FileLock(const std::filesystem::path& file) {
  const HANDLE opened = CreateFileW(long_path(file).c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (opened == INVALID_HANDLE_VALUE) {
    error_ = os_error_text(static_cast<int>(GetLastError()));
    return;
  }
  OVERLAPPED whole_file{};
  if (!LockFileEx(opened, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole_file)) {
    const DWORD error = GetLastError();
    state_ = error == ERROR_LOCK_VIOLATION ? State::busy : State::failed;
    if (state_ == State::failed) error_ = os_error_text(static_cast<int>(error));
    CloseHandle(opened);
    return;
  }
  handle_ = reinterpret_cast<std::intptr_t>(opened);
  state_ = State::held;
}

FileLock::~FileLock() {
  // Closing the handle releases the lock.
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

}  // namespace kovalt::platform
