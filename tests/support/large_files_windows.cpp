#include "support/large_files.h"

#include <windows.h>

#include <stdexcept>

namespace kovalt::test {

void make_sparse_file(const std::filesystem::path& file, std::uint64_t size) {
  std::filesystem::create_directories(file.parent_path());
  const HANDLE handle =
      CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot create " + file.string());
  // Marked sparse where the file system has the notion, so that the length takes no disk space.
  DWORD returned = 0;
  DeviceIoControl(handle, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
  LARGE_INTEGER end;
  end.QuadPart = static_cast<LONGLONG>(size);
  const bool sized = SetFilePointerEx(handle, end, nullptr, FILE_BEGIN) && SetEndOfFile(handle);
  CloseHandle(handle);
  if (!sized) throw std::runtime_error("cannot set the length of " + file.string());
}

std::optional<std::uint64_t> bytes_read_by_this_thread() { return std::nullopt; }

}  // namespace kovalt::test
