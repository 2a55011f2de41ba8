#include "platform/file_lock.h"

#include "platform/file_entries.h"
#include "platform/os_error.h"
#include "platform/windows/long_path.h"

#include <windows.h>

namespace kovalt::platform {

FileLock::FileLock(const std::filesystem::path& file) {
  const auto name = long_path(file);
  if (!name) {
    error_ = name.error();
    return;
  }
  // Whatever stands in the lock file's place (a folder, a link) is the launcher's to replace.
  const DWORD attributes = GetFileAttributesW(name->c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
    static_cast<void>(remove_tree(file));
  const HANDLE opened =
      CreateFileW(name->c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (opened == INVALID_HANDLE_VALUE) {
    error_ = os_error_text(static_cast<int>(GetLastError()));
    return;
  }
  // A link that could not be removed, or was put there meanwhile, is opened as itself and refused: the lock is
  // never taken through it.
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(opened, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    error_ = os_error_text(ERROR_CANT_RESOLVE_FILENAME);
    CloseHandle(opened);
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
