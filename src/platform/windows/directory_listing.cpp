/*
 * Lists a folder's entries by name, with whether each is a real folder, through the system's find
 * calls on the folder's long-path form followed by a wildcard. The dot entries are skipped. A
 * search that stops on anything but the end of the list fails as a whole, and no partial list is
 * returned.
 */
#include "platform/directory_listing.h"

#include "platform/os_error.h"
#include "platform/windows/long_path.h"
#include "platform/windows/wide_text.h"

#include <windows.h>

namespace kovalt::platform {

Result<std::vector<DirectoryEntry>> list_directory(const std::filesystem::path& folder) {
  const auto long_folder = long_path(folder);
  if (!long_folder) return Failure{long_folder.error()};
  std::wstring pattern = *long_folder;
  if (!pattern.empty() && pattern.back() != L'\\') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW found{};
  const HANDLE search =
      FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) return Failure{os_error_text(static_cast<int>(GetLastError()))};
  std::vector<DirectoryEntry> entries;
  do {
    const std::wstring_view name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    // A link or junction to a folder is a reparse point, not a real folder.
    const bool is_folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                           !(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
    entries.push_back({windows::to_utf8(name), is_folder});
  } while (FindNextFileW(search, &found));
  // This is read before FindClose, so the error judged is the one that ended the FindNextFileW
  // loop.
  const DWORD error = GetLastError();
  FindClose(search);
  if (error != ERROR_NO_MORE_FILES) return Failure{os_error_text(static_cast<int>(error))};
  return entries;
}

}  // namespace kovalt::platform
