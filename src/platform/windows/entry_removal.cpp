#include "platform/windows/entry_removal.h"

#include "platform/windows/entry_open.h"

namespace kovalt::platform::windows {

namespace {

// FileDispositionInfoEx of Windows 10 1607 and its flags, which the headers show only to builds for that
// version on: this one runs on older systems too and falls back where the class or a flag is unknown.
constexpr auto kDispositionInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
constexpr DWORD kDispositionDelete = 0x1;
constexpr DWORD kDispositionPosixSemantics = 0x2;
constexpr DWORD kDispositionIgnoreReadOnly = 0x10;  // Windows 10 1809 on
struct DispositionInfoEx {
  DWORD flags;
};

bool set_attributes(HANDLE opened, DWORD attributes) {
  FILE_BASIC_INFO basic{};  // times of 0 stay as they are
  basic.FileAttributes = attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
  return SetFileInformationByHandle(opened, FileBasicInfo, &basic, sizeof basic);
}

}  // namespace

NTSTATUS open_for_removal(HANDLE folder, std::wstring_view name, ULONG options, HANDLE& opened) {
  EntryOpen how{DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, FILE_OPEN, options};
  const NTSTATUS status = open_itself(folder, name, how, opened);
  if (status != kStatusAccessDenied) return status;
  // Another account's entry in the player's folder may be removed without its attributes being changed.
  how.access = DELETE | FILE_READ_ATTRIBUTES;
  return open_itself(folder, name, how, opened);
}

// The POSIX form takes the name away at once, even while another program holds the entry open. Where the
// extended forms are unknown (systems before Windows 10 1607, wine), the plain form is asked for, which a
// read-only file refuses until it has lost that attribute.
DWORD delete_through(HANDLE opened) {
  for (const DWORD flags : {kDispositionDelete | kDispositionPosixSemantics | kDispositionIgnoreReadOnly,
                            kDispositionDelete | kDispositionPosixSemantics}) {
    DispositionInfoEx extended{flags};
    if (SetFileInformationByHandle(opened, kDispositionInfoEx, &extended, sizeof extended)) return ERROR_SUCCESS;
  }
  FILE_DISPOSITION_INFO plain{TRUE};
  if (SetFileInformationByHandle(opened, FileDispositionInfo, &plain, sizeof plain)) return ERROR_SUCCESS;
  const DWORD error = GetLastError();
  FILE_BASIC_INFO basic{};
  if (error != ERROR_ACCESS_DENIED || !GetFileInformationByHandleEx(opened, FileBasicInfo, &basic, sizeof basic) ||
      !(basic.FileAttributes & FILE_ATTRIBUTE_READONLY) ||
      !set_attributes(opened, basic.FileAttributes & ~FILE_ATTRIBUTE_READONLY))
    return error;
  if (SetFileInformationByHandle(opened, FileDispositionInfo, &plain, sizeof plain)) return ERROR_SUCCESS;
  const DWORD still = GetLastError();
  set_attributes(opened, basic.FileAttributes);  // it stays as it was
  return still;
}

}  // namespace kovalt::platform::windows
