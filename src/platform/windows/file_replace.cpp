#include "platform/file_replace.h"

#include "platform/os_error.h"
#include "platform/windows/long_path.h"

#include <windows.h>

namespace kovalt::platform {

Result<void> replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (!MoveFileExW(long_path(from).c_str(), long_path(to).c_str(), MOVEFILE_REPLACE_EXISTING))
    return Failure{os_error_text(static_cast<int>(GetLastError()))};
  return {};
}

}  // namespace kovalt::platform
