#include "platform/executable_path.h"

#include "platform/os_error.h"

#include <windows.h>

#include <string>

namespace kovalt::platform {

Result<std::filesystem::path> executable_path() {
  // The call cuts the name to the buffer without saying how long it is: grow until it fits.
  for (DWORD size = MAX_PATH;; size *= 2) {
    std::wstring name(size, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, name.data(), size);
    if (length == 0) return Failure{os_error_text(static_cast<int>(GetLastError()))};
    if (length < size) return std::filesystem::path(name.substr(0, length));
  }
}

}  // namespace kovalt::platform
