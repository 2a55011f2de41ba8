// How a stream of each mode opens its file, by a path or below a held folder alike.
#pragma once

#include "platform/file_stream.h"
#include "platform/result.h"

#include <windows.h>

namespace kovalt::platform::windows {

struct StreamOpen {
  ACCESS_MASK access;
  DWORD sharing;      // what other programs may do with the file meanwhile
  DWORD disposition;  // CreateFileW's: OPEN_EXISTING, OPEN_ALWAYS or CREATE_NEW
};

StreamOpen stream_open(FileStream::Mode mode);

// NtCreateFile's disposition for one of CreateFileW's.
ULONG nt_disposition(DWORD disposition);

// Keeps an opened file for a stream only when it is a regular file on a disk, and empties it for a truncating
// mode: a pipe, a device or a folder is refused with the text kNotARegularFile.
Result<void> prepare_stream_file(HANDLE file, FileStream::Mode mode);

}  // namespace kovalt::platform::windows
