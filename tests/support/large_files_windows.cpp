#include "support/large_files.h"

#include "support/wine.h"

#include <windows.h>

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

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

namespace {

// The kernel's count of bytes that read calls of the Linux process that wine runs this program in returned
// ("rchar"); nothing when not under wine. The test runner says which process that is: wine's file server
// opens the files, for which /proc/self is itself.
std::optional<std::uint64_t> bytes_read_under_wine() {
  if (!running_under_wine()) return std::nullopt;
  using DosFileName = WCHAR*(CDECL*)(const char*);
  const auto dos_file_name = reinterpret_cast<DosFileName>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
  if (!dos_file_name) throw std::runtime_error("wine names no Linux files");
  const char* process = std::getenv("KOVALT_LINUX_PID");
  if (!process) throw std::runtime_error("under wine the read count needs KOVALT_LINUX_PID (wine_runner.py)");
  WCHAR* name = dos_file_name(("/proc/" + std::string(process) + "/io").c_str());
  if (!name) throw std::runtime_error("wine cannot name /proc/" + std::string(process) + "/io");
  const HANDLE io = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  HeapFree(GetProcessHeap(), 0, name);
  if (io == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open the read count of wine's process");
  std::string text(4096, '\0');
  DWORD got = 0;
  const bool read = ReadFile(io, text.data(), static_cast<DWORD>(text.size()), &got, nullptr);
  CloseHandle(io);
  text.resize(read ? got : 0);
  const auto at = text.find("rchar: ");
  if (at == std::string::npos) throw std::runtime_error("wine's process has no read count");
  return std::stoull(text.substr(at + 7));
}

}  // namespace

std::uint64_t bytes_read_by_this_process() {
  // Wine keeps the process's I/O counters at zero; the Linux process under it has the real count.
  if (const auto under_wine = bytes_read_under_wine()) return *under_wine;
  IO_COUNTERS counters{};
  if (!GetProcessIoCounters(GetCurrentProcess(), &counters)) throw std::runtime_error("no I/O counters");
  return counters.ReadTransferCount;
}

}  // namespace kovalt::test
