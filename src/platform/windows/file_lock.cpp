#include "platform/file_lock.h"

#include "platform/file_entries.h"
#include "platform/os_error.h"
#include "platform/windows/long_path.h"

#include <windows.h>

namespace kovalt::platform {

namespace {

// The lock cannot be made here: no access, or a write-protected medium.
bool is_access_error(DWORD code) { return code == ERROR_ACCESS_DENIED || code == ERROR_WRITE_PROTECT; }

HANDLE open_lock_file(const std::wstring& name, DWORD access, DWORD disposition) {
  return CreateFileW(name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, disposition,
                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

}  // namespace

FileLock::FileLock(const std::filesystem::path& file) {
  const auto name = long_path(file);
  if (!name) {
    error_ = name.error();
    return;
  }
  const DWORD attributes = GetFileAttributesW(name->c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    // A link goes as itself, never what it leads to.
    if (const auto removed = remove_entry(file); !removed) {
      error_ = removed.error();
      return;
    }
  } else if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
             !RemoveDirectoryW(name->c_str())) {  // only an empty folder goes
    const DWORD error = GetLastError();
    if (error == ERROR_DIR_NOT_EMPTY) {
      state_ = State::occupied;
      return;
    }
    if (!is_access_error(error)) {
      error_ = os_error_text(static_cast<int>(error));
      return;
    }
  }
  HANDLE opened = open_lock_file(*name, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
  if (opened == INVALID_HANDLE_VALUE && is_access_error(GetLastError()))
    opened = open_lock_file(*name, GENERIC_READ, OPEN_EXISTING);  // a read-only handle locks as well
  if (opened == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (is_access_error(error) || error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
      state_ = State::unavailable;
    else
      error_ = os_error_text(static_cast<int>(error));
    return;
  }
  // A link that could not be removed, or was put there meanwhile, is opened as itself and refused: the lock is
  // never taken through it. A folder put there meanwhile is no lock's file.
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(opened, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    error_ = os_error_text(ERROR_CANT_RESOLVE_FILENAME);
    CloseHandle(opened);
    return;
  }
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    state_ = State::occupied;
    CloseHandle(opened);
    return;
  }
  OVERLAPPED whole_file{};
  if (!LockFileEx(opened, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole_file)) {
    state_ = GetLastError() == ERROR_LOCK_VIOLATION ? State::busy : State::unavailable;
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
