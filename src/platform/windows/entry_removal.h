// Removing an entry of a held folder through its own open handle, so that what goes is what was opened and
// judged, never what another account put in its place meanwhile.
#pragma once

#include <windows.h>
#include <winternl.h>

#include <string_view>

namespace kovalt::platform::windows {

// Opens the entry of that name below the folder as itself (a link, not what it leads to) to be removed, with
// the right to change its attributes where the user has it. `options` are NtCreateFile's.
NTSTATUS open_for_removal(HANDLE folder, std::wstring_view name, ULONG options, HANDLE& opened);

// Marks the opened entry for deletion; it goes when its last handle is closed. A read-only file goes too.
// ERROR_SUCCESS, or the system's error code (ERROR_DIR_NOT_EMPTY for a folder with content).
DWORD delete_through(HANDLE opened);

}  // namespace kovalt::platform::windows
