// Entries below a folder held open, opened as themselves, so that a link below the folder is never followed.
#pragma once

#include <windows.h>

#include <string>

namespace kovalt::platform::windows {

struct OpenedEntry {
  HANDLE handle = nullptr;  // nullptr when not opened
  DWORD error = ERROR_SUCCESS;
};

// Opens the entry of that name in the folder with the access and NtCreateFile options given. A link (a
// symbolic link, a junction or another reparse point that names something else) is refused; other reparse
// points (compressed, deduplicated or cloud files) are opened through the filter that serves their content.
OpenedEntry open_entry_below(HANDLE folder, const std::string& name, ACCESS_MASK access, ULONG options);

}  // namespace kovalt::platform::windows
