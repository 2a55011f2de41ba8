#include "platform/os_error.h"

#include "platform/windows/wide_text.h"

#include <windows.h>

#include <cerrno>
#include <optional>

namespace kovalt::platform {

namespace {

// The system codes behind the errno values that the C++ runtime's file functions report on Windows
// (for example a file moved over a folder: EISDIR, where the system itself says access denied).
std::optional<DWORD> system_code_of_errno(int value) {
  switch (value) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENOSPC: return ERROR_DISK_FULL;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EBUSY: return ERROR_BUSY;
    case EMFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EROFS: return ERROR_WRITE_PROTECT;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    default: return std::nullopt;
  }
}

}  // namespace

std::string os_error_text(int code) {
  wchar_t* message = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  std::wstring text(message ? message : L"", length);
  LocalFree(message);
  // The system ends its messages with a line break.
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
  return windows::to_utf8(text) + " (os error " + std::to_string(code) + ")";
}

std::string os_error_text(const std::error_code& error) {
  if (error.category() == std::system_category()) return os_error_text(error.value());
  if (const auto code = system_code_of_errno(error.value())) return os_error_text(static_cast<int>(*code));
  // An errno value without a system counterpart: the runtime's own words, still with its number.
  return error.message() + " (os error " + std::to_string(error.value()) + ")";
}

}  // namespace kovalt::platform
