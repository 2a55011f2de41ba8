#include "platform/windows/entry_open.h"

#include "platform/file_stream.h"
#include "platform/os_error.h"
#include "platform/windows/handle_metadata.h"

#include <string>
#include <vector>

extern "C" NTSTATUS NTAPI NtQueryAttributesFile(POBJECT_ATTRIBUTES attributes, PFILE_BASIC_INFORMATION information);

namespace kovalt::platform::windows {

namespace {

// The folder's entry of that name by its full name, as the system names the folder (as long as a name can be).
std::optional<std::wstring> full_name_below(HANDLE folder, std::wstring_view name) {
  std::vector<unsigned char> buffer(sizeof(UNICODE_STRING) + 0x10000);
  ULONG length = 0;
  if (!NT_SUCCESS(
          NtQueryObject(folder, ObjectNameInformation, buffer.data(), static_cast<ULONG>(buffer.size()), &length)))
    return std::nullopt;
  const auto* folder_name = reinterpret_cast<const UNICODE_STRING*>(buffer.data());
  std::wstring full(folder_name->Buffer, folder_name->Length / sizeof(wchar_t));
  if (!full.ends_with(L'\\')) full += L'\\';
  full += name;
  if (full.size() * sizeof(wchar_t) > 0xFFFE) return std::nullopt;
  return full;
}

// Wine opens what a Linux link to a folder leads to even when asked for the link itself, and shows the link
// only when it is looked up by its full name. (It makes no link to a file.) A folder swapped for a link and
// back while it was being opened leaves the handle on what the link led to: the entry that the full name shows
// now must be the one that was opened, and a name that leads nowhere now is not taken for it. Where the name
// cannot be looked up for another reason, the opened folder's own attributes stand. The look-up only ever
// refuses more: nothing it opens is used.
bool shows_as_link_by_name(HANDLE opened, HANDLE folder, std::wstring_view name) {
  auto full = full_name_below(folder, name);
  if (!full) return false;
  const auto bytes = static_cast<USHORT>(full->size() * sizeof(wchar_t));
  UNICODE_STRING object_name{bytes, bytes, full->data()};
  OBJECT_ATTRIBUTES attributes{};
  InitializeObjectAttributes(&attributes, &object_name, OBJ_CASE_INSENSITIVE, nullptr, nullptr);
  FILE_BASIC_INFORMATION info{};
  if (const NTSTATUS status = NtQueryAttributesFile(&attributes, &info); !NT_SUCCESS(status))
    return is_missing_status(status);
  if (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return true;
  HANDLE named = nullptr;
  IO_STATUS_BLOCK io{};
  if (const NTSTATUS status =
          NtCreateFile(&named, FILE_READ_ATTRIBUTES | SYNCHRONIZE, &attributes, &io, nullptr, 0, kShareAll, FILE_OPEN,
                       FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
      !NT_SUCCESS(status))
    return is_missing_status(status);
  const ScopedHandle closer(named);
  const auto now = describe(named);
  const auto first = describe(opened);
  return now && first && now->identity != first->identity;
}

}  // namespace

Failure failure(DWORD code) { return Failure{os_error_text(static_cast<int>(code))}; }

Failure failure_of_status(NTSTATUS status) { return failure(RtlNtStatusToDosError(status)); }

Failure not_the_listed_entry() { return failure(ERROR_CANT_RESOLVE_FILENAME); }

bool is_missing(DWORD code) { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; }

bool is_missing_status(NTSTATUS status) { return is_missing(RtlNtStatusToDosError(status)); }

bool is_single_name(std::wstring_view name) {
  return name != L"." && name != L".." && name.find_first_of(L"\\/") == std::wstring_view::npos &&
         name.find(L'\0') == std::wstring_view::npos && name.size() * sizeof(wchar_t) <= 0xFFFE;
}

NTSTATUS open_below(HANDLE folder, std::wstring_view name, const EntryOpen& how, HANDLE& opened) {
  const auto bytes = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  // The system only reads the name.
  UNICODE_STRING object_name{bytes, bytes, const_cast<PWSTR>(name.data())};
  OBJECT_ATTRIBUTES attributes{};
  InitializeObjectAttributes(&attributes, &object_name, OBJ_CASE_INSENSITIVE, folder, nullptr);
  IO_STATUS_BLOCK io{};
  return NtCreateFile(&opened, how.access | SYNCHRONIZE, &attributes, &io, nullptr, 0, how.sharing, how.disposition,
                      how.options | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
}

NTSTATUS open_itself(HANDLE folder, std::wstring_view name, EntryOpen how, HANDLE& opened) {
  how.options |= FILE_OPEN_REPARSE_POINT;
  return open_below(folder, name, how, opened);
}

NTSTATUS open_held_folder(HANDLE folder, std::wstring_view name, EntryOpen how, HANDLE& opened) {
  how.access = kFolderAccess;
  const NTSTATUS status = open_below(folder, name, how, opened);
  if (status != kStatusAccessDenied) return status;
  how.access = kPassOnlyFolderAccess;
  return open_below(folder, name, how, opened);
}

EntryKind kind_of(HANDLE opened, HANDLE folder, std::wstring_view name) {
  FILE_ATTRIBUTE_TAG_INFO info{};
  if (!GetFileInformationByHandleEx(opened, FileAttributeTagInfo, &info, sizeof info)) return EntryKind::link;
  if (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
    return IsReparseTagNameSurrogate(info.ReparseTag) ? EntryKind::link : EntryKind::served_by_filter;
  if (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY && shows_as_link_by_name(opened, folder, name))
    return EntryKind::link;
  return EntryKind::plain;
}

Result<HANDLE> open_content(HANDLE folder, std::wstring_view name, EntryOpen how) {
  if (name.empty() || !is_single_name(name)) return failure(ERROR_INVALID_NAME);
  how.access |= FILE_READ_ATTRIBUTES;
  how.options |= FILE_OPEN_FOR_BACKUP_INTENT;
  HANDLE itself = nullptr;
  if (const NTSTATUS status = open_itself(folder, name, how, itself); !NT_SUCCESS(status)) {
    if (status == kStatusFileIsADirectory || status == kStatusNoSuchDevice)
      return Failure{std::string(kNotARegularFile)};
    return failure_of_status(status);
  }
  const EntryKind kind = kind_of(itself, folder, name);
  if (kind == EntryKind::plain) return itself;
  const auto first = describe(itself);
  CloseHandle(itself);
  if (kind != EntryKind::served_by_filter || !first) return not_the_listed_entry();
  how.disposition = FILE_OPEN;  // it is there: whatever came in its place meanwhile is refused below
  HANDLE served = nullptr;
  if (const NTSTATUS status = open_below(folder, name, how, served); !NT_SUCCESS(status))
    return failure_of_status(status);
  const auto second = describe(served);
  if (!second || second->identity != first->identity) {
    CloseHandle(served);
    return not_the_listed_entry();
  }
  return served;
}

std::optional<OpenedEntry> describe(HANDLE opened) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(opened, &info)) return std::nullopt;
  return OpenedEntry{info.dwFileAttributes, identity_of(info)};
}

}  // namespace kovalt::platform::windows
