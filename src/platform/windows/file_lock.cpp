#include "platform/file_lock.h"

#include "platform/os_error.h"
#include "platform/windows/long_path.h"

#include <windows.h>

#include <string>
#include <string_view>

namespace kovalt::platform {

namespace {

// Removes what is at the path: a link (a symbolic link, a junction) as itself, a folder with everything in it.
void remove_tree(const std::wstring& name) {
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  const bool folder = attributes & FILE_ATTRIBUTE_DIRECTORY;
  if (folder && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW((name + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring_view entry = found.cFileName;
        if (entry != L"." && entry != L"..") remove_tree(name + L"\\" + found.cFileName);
      } while (FindNextFileW(search, &found));
      FindClose(search);
    }
  }
  SetFileAttributesW(name.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  if (folder)
    RemoveDirectoryW(name.c_str());
  else
    DeleteFileW(name.c_str());
}

}  // namespace

FileLock::FileLock(const std::filesystem::path& file) {
  const std::wstring name = long_path(file);
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
    remove_tree(name);
  // A link put there meanwhile is opened as itself, never followed.
  const HANDLE opened = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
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
