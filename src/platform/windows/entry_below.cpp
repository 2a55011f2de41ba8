#include "platform/windows/entry_below.h"

#include "platform/windows/wide_text.h"

#include <winternl.h>

extern "C" NTSTATUS NTAPI NtQueryAttributesFile(POBJECT_ATTRIBUTES attributes, PFILE_BASIC_INFORMATION information);

namespace kovalt::platform::windows {

namespace {

enum class EntryKind { plain, link, served_by_filter };

EntryKind kind_of(HANDLE opened) {
  FILE_ATTRIBUTE_TAG_INFO info{};
  if (!GetFileInformationByHandleEx(opened, FileAttributeTagInfo, &info, sizeof info)) return EntryKind::link;
  if (!(info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) return EntryKind::plain;
  return IsReparseTagNameSurrogate(info.ReparseTag) ? EntryKind::link : EntryKind::served_by_filter;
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
  // Wine opens what a link leads to even when asked for the link itself, but shows the link by its name.
  FILE_BASIC_INFORMATION by_name{};
  const NTSTATUS looked_up = NtQueryAttributesFile(&attributes, &by_name);
  if (!NT_SUCCESS(looked_up)) return {nullptr, RtlNtStatusToDosError(looked_up)};
  const OpenedEntry itself = open(FILE_OPEN_REPARSE_POINT);
  if (!itself.handle) return itself;
  const EntryKind kind = kind_of(itself.handle);
  if (kind == EntryKind::plain && !(by_name.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) return itself;
  CloseHandle(itself.handle);
  if (kind != EntryKind::served_by_filter) return {nullptr, ERROR_CANT_RESOLVE_FILENAME};
  return open(0);
}

}  // namespace kovalt::platform::windows
