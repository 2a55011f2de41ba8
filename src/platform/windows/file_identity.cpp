#include "platform/file_identity.h"

#include "platform/windows/handle_metadata.h"
#include "platform/windows/long_path.h"

#include <windows.h>

namespace kovalt::platform {

std::optional<FileIdentity> file_identity(const std::filesystem::path& path) {
  // Only the attributes; a folder opens as well as a file, and a link as itself.
  const auto name = long_path(path);
  if (!name) return std::nullopt;
  const HANDLE file =
      CreateFileW(name->c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool read = GetFileInformationByHandle(file, &info);
  CloseHandle(file);
  if (!read) return std::nullopt;
  return identity_of(info);
}

}  // namespace kovalt::platform
