// Entries of a held folder opened by their names relative to its handle (NtCreateFile with the folder as
// RootDirectory), never by a full path resolved again, and told apart once open: a link, a file whose content
// a filter serves, or a plain file or folder.
#pragma once

#include "platform/file_identity.h"
#include "platform/result.h"

#include <windows.h>
#include <winternl.h>

#include <memory>
#include <optional>
#include <string_view>

namespace kovalt::platform::windows {

// Status codes of the system, which its headers give only to builds that leave out most of windows.h.
constexpr NTSTATUS kStatusAccessDenied = static_cast<NTSTATUS>(0xC0000022);
constexpr NTSTATUS kStatusFileIsADirectory = static_cast<NTSTATUS>(0xC00000BA);
constexpr NTSTATUS kStatusNotADirectory = static_cast<NTSTATUS>(0xC0000103);
// What wine answers for a Linux socket in a folder, which it opens in no way.
constexpr NTSTATUS kStatusNoSuchDevice = static_cast<NTSTATUS>(0xC000000E);

constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// What a held folder is opened for: to be listed, walked through and described; where it may not be listed,
// only to be walked through and described.
constexpr ACCESS_MASK kFolderAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES;
constexpr ACCESS_MASK kPassOnlyFolderAccess = FILE_TRAVERSE | FILE_READ_ATTRIBUTES;

struct HandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
// A handle closed when it goes.
using ScopedHandle = std::unique_ptr<void, HandleCloser>;

Failure failure(DWORD code);
Failure failure_of_status(NTSTATUS status);
// The system opened something other than what was asked for: a link that it followed all the same (wine does,
// for a Linux link), or another entry put in the place of the one looked at.
Failure not_the_listed_entry();

bool is_missing(DWORD code);
bool is_missing_status(NTSTATUS status);

// One name of the folder, never a path that walks on from it. The empty name is the folder itself.
bool is_single_name(std::wstring_view name);

// How an entry is opened: NtCreateFile's access, disposition, options and sharing.
struct EntryOpen {
  ACCESS_MASK access = FILE_READ_ATTRIBUTES;
  ULONG disposition = FILE_OPEN;
  ULONG options = 0;
  ULONG sharing = kShareAll;
};

// Opens the entry of that name below the folder, for synchronous use.
NTSTATUS open_below(HANDLE folder, std::wstring_view name, const EntryOpen& how, HANDLE& opened);
// The entry itself: a link is opened, not what it leads to.
NTSTATUS open_itself(HANDLE folder, std::wstring_view name, EntryOpen how, HANDLE& opened);
// A folder below, opened to be held: for listing, or for passing through where it may not be listed. `how`
// gives the disposition and options; the access is a held folder's.
NTSTATUS open_held_folder(HANDLE folder, std::wstring_view name, EntryOpen how, HANDLE& opened);

enum class EntryKind { plain, link, served_by_filter };

// What the entry of that name below the folder, opened as itself, is.
EntryKind kind_of(HANDLE opened, HANDLE folder, std::wstring_view name);

// Opens the entry of that name for what it holds. A link (a symbolic link, a junction or another reparse point
// that names something else) is refused; other reparse points (compressed, deduplicated or cloud files) are
// opened through the filter that serves their content, when that is still the entry first opened. A folder
// where no folder is asked for, or a socket that the system cannot open, is refused with the text
// kNotARegularFile.
Result<HANDLE> open_content(HANDLE folder, std::wstring_view name, EntryOpen how);

struct OpenedEntry {
  DWORD attributes = 0;
  FileIdentity identity;

  bool is_real_folder() const {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
  }
};

std::optional<OpenedEntry> describe(HANDLE opened);

}  // namespace kovalt::platform::windows
