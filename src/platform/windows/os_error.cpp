#include "platform/os_error.h"

#include "platform/windows/wide_text.h"

#include <windows.h>

namespace kovalt::platform {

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

}  // namespace kovalt::platform
