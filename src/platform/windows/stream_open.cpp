#include "platform/windows/stream_open.h"

#include "platform/os_error.h"

#include <winternl.h>

#include <string>

namespace kovalt::platform::windows {

StreamOpen stream_open(FileStream::Mode mode) {
  // Others may read, write, rename and delete a file that is read, or appended to by many writers, meanwhile,
  // as on other systems; one that is written otherwise they may only read, and it can be moved through this
  // handle. A writing mode reads the attributes, to refuse a link in the file's place.
  constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  constexpr ACCESS_MASK kMovable = FILE_READ_ATTRIBUTES | DELETE;
  switch (mode) {
    case FileStream::Mode::read: return {GENERIC_READ, kShareAll, OPEN_EXISTING};
    // Emptied once known to be a regular file.
    case FileStream::Mode::create_truncate: return {GENERIC_WRITE | kMovable, FILE_SHARE_READ, OPEN_ALWAYS};
    // Appending rights alone: the system writes each block at the end of the file as it then is.
    case FileStream::Mode::append: return {FILE_APPEND_DATA | kMovable, FILE_SHARE_READ, OPEN_EXISTING};
    case FileStream::Mode::create_append: return {FILE_APPEND_DATA | FILE_READ_ATTRIBUTES, kShareAll, OPEN_ALWAYS};
    case FileStream::Mode::create_new: return {GENERIC_WRITE | kMovable, FILE_SHARE_READ, CREATE_NEW};
  }
  return {GENERIC_READ, kShareAll, OPEN_EXISTING};
}

ULONG nt_disposition(DWORD disposition) {
  switch (disposition) {
    case OPEN_ALWAYS: return FILE_OPEN_IF;
    case CREATE_NEW: return FILE_CREATE;
    default: return FILE_OPEN;
  }
}

Result<void> prepare_stream_file(HANDLE file, FileStream::Mode mode) {
  if (GetFileType(file) != FILE_TYPE_DISK) return Failure{std::string(kNotARegularFile)};
  FILE_ATTRIBUTE_TAG_INFO info{};
  if (!GetFileInformationByHandleEx(file, FileAttributeTagInfo, &info, sizeof info))
    return Failure{os_error_text(static_cast<int>(GetLastError()))};
  if (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) return Failure{std::string(kNotARegularFile)};
  if (mode == FileStream::Mode::create_truncate && !SetEndOfFile(file))
    return Failure{os_error_text(static_cast<int>(GetLastError()))};
  return {};
}

}  // namespace kovalt::platform::windows
