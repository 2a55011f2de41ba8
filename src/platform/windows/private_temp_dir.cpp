#include "platform/private_temp_dir.h"

#include "platform/file_entries.h"
#include "platform/file_metadata.h"
#include "platform/folder_handle.h"
#include "platform/os_error.h"
#include "platform/utf8_path.h"
#include "platform/windows/wide_text.h"

#include <windows.h>
#include <sddl.h>

#include <ctime>
#include <random>

namespace kovalt::platform {

namespace {

Failure last_error() { return Failure{os_error_text(static_cast<int>(GetLastError()))}; }

// The security descriptor text that gives the current user alone full access, inherited by everything
// below the folder.
Result<std::wstring> owner_only_descriptor() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return last_error();
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::string buffer(size, '\0');
  const bool read = GetTokenInformation(token, TokenUser, buffer.data(), size, &size);
  const DWORD error = GetLastError();
  CloseHandle(token);
  if (!read) return Failure{os_error_text(static_cast<int>(error))};
  wchar_t* sid = nullptr;
  if (!ConvertSidToStringSidW(reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid, &sid)) return last_error();
  std::wstring descriptor = L"D:P(A;OICI;FA;;;" + std::wstring(sid) + L")";
  LocalFree(sid);
  return descriptor;
}

Result<std::filesystem::path> temp_base() {
  wchar_t base[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, base);
  if (length == 0 || length > MAX_PATH) return last_error();
  return std::filesystem::path(base);
}

}  // namespace

Result<std::filesystem::path> make_private_temp_dir(const std::string& prefix) {
  const auto base = temp_base();
  if (!base) return Failure{base.error()};
  const auto descriptor_text = owner_only_descriptor();
  if (!descriptor_text) return Failure{descriptor_text.error()};
  SECURITY_ATTRIBUTES security{sizeof security, nullptr, FALSE};
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(descriptor_text->c_str(), SDDL_REVISION_1,
                                                            &security.lpSecurityDescriptor, nullptr))
    return last_error();
  std::random_device random;
  Result<std::filesystem::path> made = Failure{};
  // A name that is taken is drawn again; the folder is made under a name nobody had prepared.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path folder = *base / (windows::to_wide(prefix) + std::to_wstring(random()));
    if (CreateDirectoryW(folder.c_str(), &security)) {
      made = folder;
      break;
    }
    const DWORD error = GetLastError();
    made = Failure{os_error_text(static_cast<int>(error))};
    if (error != ERROR_ALREADY_EXISTS) break;
  }
  LocalFree(security.lpSecurityDescriptor);
  return made;
}

// The temporary folder is the account's own: what is in it under the prefix was made by the launcher.
void remove_private_temp_dirs(const std::string& prefix, std::chrono::seconds unused_for) {
  const auto base = temp_base();
  if (!base) return;
  const auto folder = FolderHandle::open(*base);
  if (!folder) return;
  const auto entries = folder->entries();
  if (!entries) return;
  const std::time_t unused_since = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() - unused_for);
  for (const auto& entry : *entries) {
    if (!entry.is_folder || !entry.name.starts_with(prefix)) continue;
    // A link is described as nothing: where it leads is not the launcher's.
    const auto described = folder->metadata(entry.name);
    if (described && described->is_directory && described->modified_unix_secs <= unused_since)
      (void)remove_tree(*base / path_from_utf8(entry.name));  // what is still in use goes next time
  }
}

}  // namespace kovalt::platform
