#include "platform/file_lock.h"

#include "platform/folder_handle.h"
#include "platform/os_error.h"
#include "platform/windows/entry_open.h"
#include "platform/windows/wide_text.h"

#include <windows.h>
#include <winternl.h>

namespace kovalt::platform {

namespace {

// The lock cannot be made here: no access, or a write-protected medium.
bool is_access_error(DWORD code) { return code == ERROR_ACCESS_DENIED || code == ERROR_WRITE_PROTECT; }

}  // namespace

void FileLock::lock_in(const FolderHandle& folder, std::string_view name) {
  // What keeps every lock from being taken goes as itself; where it may not, the open below says why.
  const auto place = folder.clear_for_file(name);
  if (place && *place == FilePlace::occupied) {
    state_ = State::occupied;
    return;
  }
  // Whatever else is there stays: a folder with content leaves the place occupied; what was to be removed but
  // could not be (a link that the system opens only as what it leads to, a pipe that it cannot remove) fails
  // the lock, with the reason.
  const auto not_a_lock_file = [&] {
    if (place)
      state_ = State::occupied;
    else
      error_ = place.error();
  };
  const std::wstring wide = windows::to_wide(name);
  const HANDLE root = reinterpret_cast<HANDLE>(folder.handle_);
  // The name itself, never what a link there leads to; full sharing, so that every launcher opens it.
  windows::EntryOpen how{GENERIC_READ | GENERIC_WRITE, FILE_OPEN_IF, FILE_NON_DIRECTORY_FILE};
  HANDLE opened = nullptr;
  NTSTATUS status = windows::open_itself(root, wide, how, opened);
  // Another account's lock file that this one may only read locks as well.
  if (!NT_SUCCESS(status) && is_access_error(RtlNtStatusToDosError(status))) {
    how = {GENERIC_READ, FILE_OPEN, FILE_NON_DIRECTORY_FILE};
    status = windows::open_itself(root, wide, how, opened);
  }
  if (status == windows::kStatusFileIsADirectory) {
    not_a_lock_file();
    return;
  }
  if (!NT_SUCCESS(status)) {
    const DWORD error = RtlNtStatusToDosError(status);
    state_ = is_access_error(error) || windows::is_missing(error) ? State::unavailable : State::failed;
    error_ = os_error_text(static_cast<int>(error));
    return;
  }
  windows::ScopedHandle file(opened);
  // A link that could not be removed, or was put there meanwhile, is opened as itself and refused: the lock is
  // never taken through it. Anything else that is no regular file is no lock's file.
  FILE_ATTRIBUTE_TAG_INFO info{};
  if (!GetFileInformationByHandleEx(opened, FileAttributeTagInfo, &info, sizeof info) ||
      (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    error_ = os_error_text(ERROR_CANT_RESOLVE_FILENAME);
    return;
  }
  if (GetFileType(opened) != FILE_TYPE_DISK || (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    not_a_lock_file();
    return;
  }
  OVERLAPPED whole_file{};
  if (!LockFileEx(opened, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole_file)) {
    const DWORD error = GetLastError();
    state_ = error == ERROR_LOCK_VIOLATION ? State::busy : State::unavailable;
    error_ = os_error_text(static_cast<int>(error));
    return;
  }
  handle_ = reinterpret_cast<std::intptr_t>(file.release());
  state_ = State::held;
}

FileLock::~FileLock() {
  // Closing the handle releases the lock.
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

}  // namespace kovalt::platform
