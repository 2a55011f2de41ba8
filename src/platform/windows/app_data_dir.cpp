#include "platform/app_data_dir.h"

#include <windows.h>
#include <shlobj.h>

#include <cstdlib>

namespace kovalt::platform {

std::optional<std::filesystem::path> user_app_data_dir() {
  wchar_t* folder = nullptr;
  const HRESULT found = SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &folder);
  std::optional<std::filesystem::path> path;
  if (SUCCEEDED(found)) path = std::filesystem::path(folder);
  CoTaskMemFree(folder);
  return path;
}

std::optional<std::filesystem::path> app_data_dir_from_environment() {
  // An empty or relative value names no folder of the player's: it would lead below the current folder.
  const wchar_t* value = _wgetenv(L"APPDATA");
  if (!value) return std::nullopt;
  std::filesystem::path folder(value);
  if (!folder.is_absolute()) return std::nullopt;
  return folder;
}

}  // namespace kovalt::platform
