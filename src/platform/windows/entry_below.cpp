#include "platform/windows/entry_below.h"

#include "platform/windows/wide_text.h"

#include <winternl.h>

#include <vector>

extern "C" NTSTATUS NTAPI NtQueryAttributesFile(POBJECT_ATTRIBUTES attributes, PFILE_BASIC_INFORMATION information);

namespace kovalt::platform::windows {

namespace {

enum class EntryKind { plain, link, served_by_filter };

// Wine opens what a Linux link to a folder leads to even when asked for the link itself, and shows the link
// only when it is looked up by its full name. (It makes no link to a file.) Where the name cannot be looked
// up, the opened folder's own attributes stand.
bool shows_as_link_by_name(HANDLE folder, const std::wstring& name) {
  // The system's own name of the folder, as long as a name can be.
  std::vector<unsigned char> buffer(sizeof(UNICODE_STRING) + 0x10000);
  ULONG length = 0;
  if (!NT_SUCCESS(
          NtQueryObject(folder, ObjectNameInformation, buffer.data(), static_cast<ULONG>(buffer.size()), &length)))
    return false;
  const auto* folder_name = reinterpret_cast<const UNICODE_STRING*>(buffer.data());
  std::wstring full(folder_name->Buffer, folder_name->Length / sizeof(wchar_t));
  if (!full.ends_with(L'\\')) full += L'\\';
  full += name;
  if (full.size() * sizeof(wchar_t) > 0xFFFE) return false;
  const auto bytes = static_cast<USHORT>(full.size() * sizeof(wchar_t));
  UNICODE_STRING object_name{bytes, bytes, full.data()};
  OBJECT_ATTRIBUTES attributes{};
  InitializeObjectAttributes(&attributes, &object_name, OBJ_CASE_INSENSITIVE, nullptr, nullptr);
  FILE_BASIC_INFORMATION info{};
  return NT_SUCCESS(NtQueryAttributesFile(&attributes, &info)) && (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

EntryKind kind_of(HANDLE opened, HANDLE folder, const std::wstring& name) {
  FILE_ATTRIBUTE_TAG_INFO info{};
  if (!GetFileInformationByHandleEx(opened, FileAttributeTagInfo, &info, sizeof info)) return EntryKind::link;
  if (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
    return IsReparseTagNameSurrogate(info.ReparseTag) ? EntryKind::link : EntryKind::served_by_filter;
  if (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY && shows_as_link_by_name(folder, name)) return EntryKind::link;
  return EntryKind::plain;
}

}  // namespace

OpenedEntry open_entry_below(HANDLE folder, const std::string& name, ACCESS_MASK access, ULONG options) {
  std::wstring wide = to_wide(name);
  // The system counts the name's bytes in 16 bits: a longer name is none it can open, and must not wrap
  // around to a shorter one.
  if (wide.size() * sizeof(wchar_t) > 0xFFFE) return {nullptr, ERROR_FILENAME_EXCED_RANGE};
  const auto length = static_cast<USHORT>(wide.size() * sizeof(wchar_t));
  UNICODE_STRING object_name{length, length, wide.data()};
  OBJECT_ATTRIBUTES attributes{};
  InitializeObjectAttributes(&attributes, &object_name, OBJ_CASE_INSENSITIVE, folder, nullptr);
  const auto open = [&](ULONG extra_options) {
    IO_STATUS_BLOCK status{};
    HANDLE handle = nullptr;
    const NTSTATUS opened =
        NtCreateFile(&handle, access | FILE_READ_ATTRIBUTES | SYNCHRONIZE, &attributes, &status, nullptr, 0,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN,
                     options | extra_options | FILE_OPEN_FOR_BACKUP_INTENT | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
    return NT_SUCCESS(opened) ? OpenedEntry{handle, ERROR_SUCCESS}
                              : OpenedEntry{nullptr, RtlNtStatusToDosError(opened)};
  };
  const OpenedEntry itself = open(FILE_OPEN_REPARSE_POINT);
  if (!itself.handle) return itself;
  const EntryKind kind = kind_of(itself.handle, folder, wide);
  if (kind == EntryKind::plain) return itself;
  CloseHandle(itself.handle);
  if (kind != EntryKind::served_by_filter) return {nullptr, ERROR_CANT_RESOLVE_FILENAME};
  return open(0);
}

}  // namespace kovalt::platform::windows
